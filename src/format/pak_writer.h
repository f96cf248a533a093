// The one PAK writer: a header, the directory right after it, then each
// printer's block in order. Every offset is worked out here; a caller that
// wants a damaged file overrides the stored values it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "format/byte_reader.h"

// A printer as the writer takes it: its name and flags and its block. The
// block is borrowed, not owned, so that an edit writes the blocks it leaves
// alone straight from the input file, and a compiled block from where the
// compiler keeps it. Every printer written goes through this struct: the
// edits work on a list of them (Untouched in paktool/pak_edit.h), and the
// test builder's PrinterSpec and a compiled printer become one to be written.
struct PakImagePrinter {
  std::string name;                      // up to 40 bytes; a 40-byte name has no NUL
  ByteSpan data;                         // the block, copied as it is (see sourceFd)
  uint32_t ulFlags = 0;
  std::optional<uint32_t> ulDataOffset;  // stored instead of where the block lands
  std::optional<uint32_t> ulDataSize;    // stored instead of data.size
  // A block that is not in memory (data.data null): its data.size bytes lie
  // at sourceOffset of the open file sourceFd, which WritePakToFile copies
  // them from. Giving data bytes in memory leaves these unused.
  int sourceFd = -1;
  uint64_t sourceOffset = 0;
};

struct PakImage {
  std::string signature;                 // up to 46 bytes, NUL-padded
  std::optional<int16_t> sNumOfPrinters; // stored instead of printers.size()
  std::vector<PakImagePrinter> printers;
};

// The bytes of the whole file; every block must be in memory.
std::vector<uint8_t> WritePak(const PakImage& image);

// The header and the directory: the file up to its first block. Only the
// blocks' sizes are looked at.
std::vector<uint8_t> WritePakHead(const PakImage& image);

// Why WritePakToFile stopped: errno's value, and whether it was reading a
// block's file that failed (error 0: the file ended before the block did)
// rather than writing.
struct PakWriteFailure {
  int error = 0;
  bool reading = false;
};

// Writes the whole file to the open file `out`, from its position on: the
// head, then each block from memory, or copied from its file (by the kernel
// where it can, else in pieces), so that no block need be in memory.
bool WritePakToFile(int out, const PakImage& image, PakWriteFailure* failure);
// The same through sink(data, n), which returns false when it could not
// write them; the blocks not in memory are read in pieces.
using PakSink = std::function<bool(const uint8_t* data, size_t n)>;
bool WritePakTo(const PakSink& sink, const PakImage& image, PakWriteFailure* failure);
