// The PAK container: header, printer directory, and the loading of one
// printer's data block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "devdata/layout.h"
#include "pak/result.h"

constexpr uint32_t kPakHeaderSize = 52;
constexpr uint32_t kPrinterEntrySize = 56;

struct PakHeader {
  char szSignature[46];
  int16_t sNumOfPrinters;
};

struct PrinterEntry {
  char szPrinterName[40];
  uint32_t ulDataOffset;
  uint32_t ulDataSize;
  uint32_t ulFlags;
};

// szPrinterName up to its NUL, or all 40 bytes when it has none.
std::string_view PrinterName(const PrinterEntry& entry);

enum class View : char { V = 'V', R = 'R', P = 'P', B = 'B', D = 'D', X = 'X' };

// Prints the signature and the printer directory.
ResultCode ListPrinters(const char* path, const BuildProfile& profile, FILE* out);

// Finds the printer (the first of the directory when name is null), loads
// its block and hands it to the renderer of the view.
ResultCode ShowPrinter(const char* path, const char* name, View view, const BuildProfile& profile, FILE* out);
