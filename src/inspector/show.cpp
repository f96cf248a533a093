#include "inspector/show.h"

#include <cstring>
#include <memory>
#include <new>

#include "format/ascii.h"
#include "format/host_file.h"
#include "format/pak_container.h"
#include "inspector/stream_dump.h"
#include "inspector/views.h"

namespace {

// The directory lines, " - %s (offset 0x%X, %u bytes, flags=0x%X)\n" for
// each record, formatted by hand into a buffer that reaches the stream in
// large writes. A directory can hold 32,767 printers, and printf takes seven
// times as long over these lines, most of the listing's time.
class DirectoryLines {
 public:
  explicit DirectoryLines(FILE* out) : out_(out) {}
  ~DirectoryLines() { Flush(); }
  DirectoryLines(const DirectoryLines&) = delete;
  DirectoryLines& operator=(const DirectoryLines&) = delete;

  void Put(const PrinterEntry& e) {
    if (sizeof buf_ - used_ < kLongestLine) Flush();
    char* p = buf_ + used_;
    const std::string_view name = PrinterName(e);
    p = Append(p, " - ");
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    p = Hex(Append(p, " (offset 0x"), e.ulDataOffset);
    p = Decimal(Append(p, ", "), e.ulDataSize);
    p = Hex(Append(p, " bytes, flags=0x"), e.ulFlags);
    p = Append(p, ")\n");
    used_ = static_cast<size_t>(p - buf_);
  }
  void Flush() {
    if (used_ != 0) std::fwrite(buf_, 1, used_, out_);
    used_ = 0;
  }

 private:
  // The name (40 bytes at most), three numbers (10 digits at most) and the text around them.
  static constexpr size_t kLongestLine = 3 + sizeof(PrinterEntry::szPrinterName) + 11 + 8 + 2 + 10 + 16 + 8 + 2;

  template <size_t N>
  static char* Append(char* p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
  }
  // "%X": upper-case digits, no leading zeros.
  static char* Hex(char* p, uint32_t v) {
    char digits[8];
    size_t n = 0;
    do {
      digits[n++] = kHexDigits[v & 15];
      v >>= 4;
    } while (v != 0);
    while (n != 0) *p++ = digits[--n];
    return p;
  }
  // "%u".
  static char* Decimal(char* p, uint32_t v) {
    char digits[10];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n != 0) *p++ = digits[--n];
    return p;
  }

  FILE* out_;
  size_t used_ = 0;
  char buf_[size_t{1} << 16];
};

void Render(FILE* out, View view, const PrinterEntry& entry, ByteSpan block, const BuildProfile& profile) {
  switch (view) {
    case View::V: ShowStructure(out, entry, block, profile); break;
    case View::R: ShowReadable(out, entry, block, profile); break;
    case View::P: WritePpdListing(out, block, profile); break;
    case View::B: case View::D: case View::X: break;  // streamed, never loaded whole
  }
}

ResultCode LoadAndRender(HostFile* file, const PrinterEntry& entry, View view, const BuildProfile& profile, FILE* out) {
  // The directory's offset is taken as a signed 32-bit file position.
  const int64_t target = static_cast<int32_t>(entry.ulDataOffset);
  int64_t reached = 0;
  ResultCode rc = DosSetFilePtr(file, target, &reached);
  if (rc != NO_ERROR) return rc;
  if (reached != target) return ERROR_SEEK;

  // A block that the file cannot hold would only be read short: report that
  // before reserving memory for it, so that a damaged directory record
  // cannot make the program ask for gigabytes it will never fill.
  int64_t fileSize = 0;
  if (entry.ulDataSize != 0 && DosQueryFileSize(file, &fileSize) == NO_ERROR && fileSize - reached < entry.ulDataSize) {
    std::fprintf(out, "Error reading device data.\n");
    return ERROR_HANDLE_EOF;
  }

  if (entry.ulDataSize != 0 && (view == View::B || view == View::D || view == View::X))
    return StreamDump(file, entry.ulDataSize, view, out);

  std::unique_ptr<uint8_t[]> block;
  if (entry.ulDataSize != 0) block.reset(new (std::nothrow) uint8_t[entry.ulDataSize]);
  if (!block) {
    std::fprintf(out, "malloc() failed - out of memory?\n");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  size_t got = 0;
  rc = DosRead(file, block.get(), entry.ulDataSize, &got);
  if (rc == NO_ERROR && got < entry.ulDataSize) rc = ERROR_HANDLE_EOF;
  if (rc != NO_ERROR) {
    std::fprintf(out, "Error reading device data.\n");
    return rc;
  }
  Render(out, view, entry, ByteSpan{block.get(), entry.ulDataSize}, profile);
  return NO_ERROR;
}

}  // namespace

ResultCode ListPrinters(const char* path, const BuildProfile& profile, FILE* out) {
  HostFile file;
  ResultCode rc = OpenPak(path, &file, out);
  if (rc != NO_ERROR) return rc;
  HeaderRead h;
  rc = ReadValidHeader(&file, profile, /*diagnose=*/true, &h, out);
  if (rc == NO_ERROR) {
    const std::string_view sig = FieldText(h.header.szSignature, sizeof h.header.szSignature);
    std::fprintf(out, "%.*s\n==============\n", static_cast<int>(sig.size()), sig.data());
    std::fprintf(out, "%d printers defined:\n", h.header.sNumOfPrinters);
    DirectoryLines lines(out);
    for (int16_t i = 0; i < h.header.sNumOfPrinters; ++i) {
      PrinterEntry e;
      rc = ReadEntry(&file, &e);
      if (rc != NO_ERROR) break;
      lines.Put(e);
    }
  }
  DosClose(&file);
  return rc;
}

ResultCode ShowPrinter(const char* path, const char* name, View view, const BuildProfile& profile, FILE* out) {
  HostFile file;
  ResultCode rc = OpenPak(path, &file, out);
  if (rc != NO_ERROR) return rc;
  HeaderRead h;
  rc = ReadValidHeader(&file, profile, /*diagnose=*/false, &h, out);
  PrinterEntry entry{};
  if (rc == NO_ERROR) rc = FindEntry(&file, h.header, name, &entry, out);
  if (rc == NO_ERROR) rc = LoadAndRender(&file, entry, view, profile, out);
  DosClose(&file);
  return rc;
}
