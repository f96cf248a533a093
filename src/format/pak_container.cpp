#include "format/pak_container.h"

#include <cstring>

#include "format/ascii.h"

namespace {

constexpr char kFamilyPrefix[] = "IBM DDPAK";

}  // namespace

// Opens the file as the driver does, printing the message for the three
// codes that have one.
ResultCode OpenPak(const char* path, HostFile* file, FILE* out) {
  ResultCode rc = DosOpen(path, file);
  switch (rc) {
    case NO_ERROR:
      break;
    case ERROR_FILE_NOT_FOUND:
      std::fprintf(out, "The file \"%s\" was not found.\n", path);
      break;
    case ERROR_PATH_NOT_FOUND:
      std::fprintf(out, "The specified path was not found.\n");
      break;
    case ERROR_ACCESS_DENIED:
      std::fprintf(out, "Access denied.\n");
      break;
    default:
      break;
  }
  return rc;
}

ResultCode ReadHeader(HostFile* file, HeaderRead* h) {
  uint8_t raw[kPakHeaderSize] = {};
  ResultCode rc = DosRead(file, raw, sizeof raw, &h->got);
  if (rc != NO_ERROR) return rc;
  ReadRecord(ByteSpan{raw, sizeof raw}, 0, &h->header);
  return NO_ERROR;
}

// All 52 bytes arrived and the signature matches the build's, its NUL included.
bool SignatureValid(const HeaderRead& h, const BuildProfile& profile) {
  return h.got == kPakHeaderSize &&
         std::memcmp(h.header.szSignature, profile.szSignature, std::strlen(profile.szSignature) + 1) == 0;
}

// Reads the header and checks its signature: 13 after "Invalid PAK file
// signature!" when it is not the build's. With diagnose, a signature of the
// same family is named beside the expected one.
ResultCode ReadValidHeader(HostFile* file, const BuildProfile& profile, bool diagnose, HeaderRead* h, FILE* out) {
  ResultCode rc = ReadHeader(file, h);
  if (rc != NO_ERROR || SignatureValid(*h, profile)) return rc;
  std::fprintf(out, "Invalid PAK file signature!\n");
  if (diagnose && h->got >= 9 && std::memcmp(h->header.szSignature, kFamilyPrefix, 9) == 0) {
    const std::string_view found = FieldText(h->header.szSignature, sizeof h->header.szSignature);
    std::fprintf(out, " - Expected signature: %s\n", profile.szSignature);
    std::fprintf(out, " - Found signature:    %.*s\n", static_cast<int>(found.size()), found.data());
    std::fprintf(out, "This PAK file seems to have been created for a different printer driver.\n");
  }
  return ERROR_INVALID_DATA;
}

// One directory record; 38 when the file ends inside it.
ResultCode ReadEntry(HostFile* file, PrinterEntry* e) {
  uint8_t raw[kPrinterEntrySize];
  size_t got = 0;
  ResultCode rc = DosRead(file, raw, sizeof raw, &got);
  if (rc != NO_ERROR) return rc;
  if (got < sizeof raw) return ERROR_HANDLE_EOF;
  ReadRecord(ByteSpan{raw, sizeof raw}, 0, e);
  return NO_ERROR;
}

// Finds the printer's record: the first of the directory without a name,
// else the first whose name matches.
ResultCode FindEntry(HostFile* file, const PakHeader& header, const char* name, PrinterEntry* found, FILE* out) {
  if (name == nullptr) return ReadEntry(file, found);
  for (int16_t i = 0; i < header.sNumOfPrinters; ++i) {
    PrinterEntry e;
    ResultCode rc = ReadEntry(file, &e);
    if (rc != NO_ERROR) return rc;
    if (AsciiFoldEqual(PrinterName(e), name)) {
      *found = e;
      return NO_ERROR;
    }
  }
  std::fprintf(out, "The requested printer was not found\n");
  return ERROR_FILE_NOT_FOUND;
}
