// paktool dump: any part of a PAK file in the dumps' forms, labelled with
// offsets from the start of the file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inspector/dump.h"
#include "inspector/show.h"
#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"

namespace {

constexpr char kHelp[] =
    "Usage: paktool dump [OPTION]... FILE\n"
    "Dump a part of a PAK file: the whole file, or its header, its directory or\n"
    "one printer's block; table rows are labelled with offsets from the start\n"
    "of the file.\n"
    "\n"
    "      --header         the 52-byte header\n"
    "      --directory      the printer directory\n"
    "  -p, --printer NAME   the block of printer NAME (case of ASCII letters folded)\n"
    "  -s, --offset N       start N bytes into that part (decimal, or 0x... hex)\n"
    "  -n, --length N       at most N bytes\n"
    "  -f, --format FORM    table (the default, as action B), hex (as X) or raw (as D)\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input. A part that the file holds only in part\n"
    "is dumped as far as the file reaches, and said so on standard error.\n"
    "NAME is in the locale's encoding.\n"
    "Exit status 5: standard output could not be written.\n";

enum Part { kWhole, kHeader, kDirectory, kPrinter };
enum { kOptHeader = 0x200, kOptDirectory };

bool ParseNumber(const char* text, uint64_t* v) {
  if (*text == '-' || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  *v = std::strtoull(text, &end, 0);
  return errno == 0 && *end == '\0';
}

}  // namespace

int CmdDump(int argc, char** argv) {
  Part part = kWhole;
  int parts = 0;
  const char* printer = nullptr;
  uint64_t offset = 0, length = UINT64_MAX;
  std::string format = "table";
  int first = 0;
  const int rc = ParseOptions(
      argc, argv, "p:s:n:f:",
      {{"header", no_argument, nullptr, kOptHeader},
       {"directory", no_argument, nullptr, kOptDirectory},
       {"printer", required_argument, nullptr, 'p'},
       {"offset", required_argument, nullptr, 's'},
       {"length", required_argument, nullptr, 'n'},
       {"format", required_argument, nullptr, 'f'}},
      kHelp,
      [&](int c, const char* arg) {
        switch (c) {
          case kOptHeader: part = kHeader; ++parts; break;
          case kOptDirectory: part = kDirectory; ++parts; break;
          case 'p': part = kPrinter; printer = arg; ++parts; break;
          case 's':
            if (!ParseNumber(arg, &offset)) return UsageError("dump", std::string("bad offset '") + arg + "'");
            break;
          case 'n':
            if (!ParseNumber(arg, &length)) return UsageError("dump", std::string("bad length '") + arg + "'");
            break;
          case 'f':
            format = arg;
            if (format != "table" && format != "hex" && format != "raw")
              return UsageError("dump", "unknown format '" + format + "' (table, hex, raw)");
            break;
        }
        return 0;
      },
      &first);
  if (rc >= 0) return rc;
  if (parts > 1) return UsageError("dump", "give one of --header, --directory and --printer");
  if (first >= argc) return UsageError("dump", "no FILE given");
  if (first + 1 < argc) return UsageError("dump", std::string("one FILE only; '") + argv[first + 1] + "' is one too many");

  PakInput in;
  const int open = OpenPakInput(argv[first], std::nullopt, &in);
  if (open != kExitOk) return open;
  const ByteSpan file = in.FileSpan();
  uint64_t start = 0, size = file.size;
  switch (part) {
    case kWhole: break;
    case kHeader: size = kPakHeaderSize; break;
    case kDirectory:
      start = kPakHeaderSize;
      size = uint64_t{kPrinterEntrySize} * static_cast<uint64_t>(in.sNumOfPrinters > 0 ? in.sNumOfPrinters : 0);
      break;
    case kPrinter: {
      const PakInputPrinter* p = LookupPrinter(in, printer);
      if (p == nullptr) return kExitUsage;
      start = p->ulDataOffset;
      size = p->ulDataSize;
      break;
    }
  }
  if (offset > size) {
    Message(in.path, "offset " + std::to_string(offset) + " lies past the part's " + std::to_string(size) + " bytes");
    return kExitUsage;
  }
  start += offset;
  size = std::min(size - offset, length);
  const ByteSpan bytes = file.Sub(static_cast<int64_t>(std::min<uint64_t>(start, file.size)), size);
  if (bytes.size < size)
    Message(in.path, "the file ends at " + std::to_string(file.size) + "; " + std::to_string(bytes.size) + " of " +
                         std::to_string(size) + " bytes are dumped");
  if (format == "table")
    DumpTable(Output(), bytes, start);
  else
    DumpBytes(Output(), bytes, format == "hex" ? kDumpHex : kDumpRaw);
  return kExitOk;
}
