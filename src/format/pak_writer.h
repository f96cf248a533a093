// The one PAK writer: a header, the directory right after it, then each
// printer's block in order. Every offset is worked out here; a caller that
// wants a damaged file overrides the stored values it needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/byte_reader.h"

struct PakImagePrinter {
  std::string name;                      // up to 40 bytes; a 40-byte name has no NUL
  ByteSpan data;                         // the block, copied as it is
  uint32_t ulFlags = 0;
  std::optional<uint32_t> ulDataOffset;  // stored instead of where the block lands
  std::optional<uint32_t> ulDataSize;    // stored instead of data.size
};

struct PakImage {
  std::string signature;                 // up to 46 bytes, NUL-padded
  std::optional<int16_t> sNumOfPrinters; // stored instead of printers.size()
  std::vector<PakImagePrinter> printers;
};

// The bytes of the whole file.
std::vector<uint8_t> WritePak(const PakImage& image);
