// Dumps of a block's bytes, uninterpreted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "format/byte_reader.h"

constexpr uint32_t kDumpRaw = 0;
constexpr uint32_t kDumpHex = 1;

// form 0: the bytes themselves; any other value: hexadecimal pairs, 26 a line.
void DumpBytes(FILE* out, ByteSpan block, uint32_t form);
// A framed table of 16 bytes a row: offset, hexadecimal and character columns.
void DumpTable(FILE* out, ByteSpan block);

// The table of a part of a file, as paktool writes it: rows labelled with
// the file offset of their first byte in eight hexadecimal digits (as
// hexdump -C labels them), or as many as the last label needs, with the
// frame as wide; the character column shows printable ASCII (0x20 to 0x7E)
// as it is and every other byte as '.', so that no byte of the file reaches
// the terminal raw. The bytes may arrive in pieces of any sizes.
class FileTableDump {
 public:
  // The head is written at once; `size` bytes follow, the first of them at
  // file offset firstLabel.
  FileTableDump(FILE* out, uint64_t firstLabel, uint64_t size);
  ~FileTableDump();
  FileTableDump(const FileTableDump&) = delete;
  FileTableDump& operator=(const FileTableDump&) = delete;

  void Put(ByteSpan piece);
  // The last, shorter row and the foot.
  void Finish();
  // The bytes end early (the file could not be read further): the last
  // row closed, and no foot.
  void Cut();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// All of it at once.
void DumpFileTable(FILE* out, ByteSpan bytes, uint64_t firstLabel);

// The ways the hexadecimal and table dumps are formatted: a table of the 256
// pairs, a byte at a time, and where the processor has them SSSE3 shuffles,
// a line or row at a time, and AVX2 shuffles, two at a time. Every way
// writes the same bytes; the dumps take the fastest the processor has, and
// tests and benchmarks pick each in turn.
enum class DumpPath { kTable, kSsse3, kAvx2 };
constexpr DumpPath kDumpPaths[] = {DumpPath::kTable, DumpPath::kSsse3, DumpPath::kAvx2};
// Whether this build and this processor can run the path.
bool DumpPathAvailable(DumpPath path);
DumpPath FastestDumpPath();
const char* DumpPathName(DumpPath path);  // "table", "ssse3", "avx2"

enum class DumpForm { kHex, kTable };

// The hexadecimal or the table dump of a block that arrives in pieces of any
// sizes. Its output is byte for byte that of DumpBytes or DumpTable over the
// pieces joined: lines, rows and row labels run on across the pieces.
class PieceDump {
 public:
  // The table's head is written at once.
  PieceDump(FILE* out, DumpForm form, DumpPath path = FastestDumpPath());
  ~PieceDump();
  PieceDump(const PieceDump&) = delete;
  PieceDump& operator=(const PieceDump&) = delete;

  void Put(ByteSpan piece);
  // The block is complete: the last, shorter line or row, and the table's foot.
  void Finish();
  // The block ends before its size (the file could not be read further):
  // the bytes that came, the last row of the table closed, and no foot.
  void Cut();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

