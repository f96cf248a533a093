// The records of the PAK container: the file header and the printer
// directory's record. Described once in pak_records.def, which gives their
// readers, writers and sizes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/fixed_record.h"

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

#define FIXED_RECORD_LIST "format/pak_records.def"
#include "format/fixed_record_expand.h"

constexpr uint32_t kPakHeaderSize = kRecordSize<PakHeader>;
constexpr uint32_t kPrinterEntrySize = kRecordSize<PrinterEntry>;

// A text field up to its NUL, never past the field.
inline std::string_view FieldText(const char* field, size_t width) {
  return std::string_view(field, strnlen(field, width));
}

// szPrinterName up to its NUL, or all 40 bytes when it has none.
inline std::string_view PrinterName(const PrinterEntry& entry) {
  return FieldText(entry.szPrinterName, sizeof entry.szPrinterName);
}
