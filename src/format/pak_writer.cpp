#include "format/pak_writer.h"

#include <algorithm>
#include <cstring>

#include "format/pak_records.h"

std::vector<uint8_t> WritePak(const PakImage& image) {
  std::vector<uint8_t> out;
  size_t total = kPakHeaderSize + size_t{kPrinterEntrySize} * image.printers.size();
  for (const PakImagePrinter& p : image.printers) total += p.data.size;
  out.reserve(total);

  PakHeader header{};
  std::memcpy(header.szSignature, image.signature.data(), std::min(image.signature.size(), sizeof header.szSignature));
  header.sNumOfPrinters = image.sNumOfPrinters.value_or(static_cast<int16_t>(image.printers.size()));
  AppendRecord(out, header);

  uint32_t dataAt = static_cast<uint32_t>(kPakHeaderSize + size_t{kPrinterEntrySize} * image.printers.size());
  for (const PakImagePrinter& p : image.printers) {
    PrinterEntry entry{};
    std::memcpy(entry.szPrinterName, p.name.data(), std::min(p.name.size(), sizeof entry.szPrinterName));
    entry.ulDataOffset = p.ulDataOffset.value_or(dataAt);
    entry.ulDataSize = p.ulDataSize.value_or(static_cast<uint32_t>(p.data.size));
    entry.ulFlags = p.ulFlags;
    AppendRecord(out, entry);
    dataAt += static_cast<uint32_t>(p.data.size);
  }
  for (const PakImagePrinter& p : image.printers) out.insert(out.end(), p.data.data, p.data.data + p.data.size);
  return out;
}
