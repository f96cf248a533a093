// The dumps D, X and B of a block that is read and written in pieces, so
// that a block of any size needs no more memory than one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "format/host_file.h"
#include "inspector/show.h"
#include "format/result.h"

// The pieces the block is read in (D copies in the kernel where it can).
constexpr size_t kDumpPieceSize = kReadAheadSize;

// Writes the dump of view (D, X or B) of the size bytes that follow the
// file's position, size at least 1. When the file ends before them (it
// shrank since its size was checked), the dump ends with the bytes that
// came (B without its foot), "Error reading device data.\n" follows, and
// the result is 38; a failed read gives the same message and the read's
// code. A failed write ends the dump; standard output keeps its error.
ResultCode StreamDump(HostFile* file, uint32_t size, View view, FILE* out);
