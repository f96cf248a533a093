// Dumps of a block's bytes, uninterpreted.
#pragma once

#include <cstdint>
#include <cstdio>

#include "devdata/byte_reader.h"

constexpr uint32_t kDumpRaw = 0;
constexpr uint32_t kDumpHex = 1;

// form 0: the bytes themselves; any other value: hexadecimal pairs, 26 a line.
void DumpBytes(FILE* out, ByteSpan block, uint32_t form);
// A framed table of 16 bytes a row: offset, hexadecimal and character columns.
void DumpTable(FILE* out, ByteSpan block);
// The same table with the rows labelled from firstLabel on (the offset of
// the first byte in the file it comes from).
void DumpTable(FILE* out, ByteSpan bytes, uint64_t firstLabel);
