// paktool dump: any part of a PAK file as a table (paktool's own, labelled
// with offsets from the start of the file), or as X and D write it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "format/pak_records.h"
#include "paktool/common.h"
#include "paktool/annotated_dump.h"
#include "paktool/findings.h"
#include "paktool/options.h"
#include "paktool/part_dump.h"
#include "paktool/pak_input.h"

#include "commands.h"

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
    "  -f, --format FORM    table (the default), hex (as action X, ending in a\n"
    "                       newline) or raw (as D)\n"
    "  -a, --annotate       after each table row, the fields and records that start\n"
    "                       in it, with their values (as json names them)\n"
    "      --color[=WHEN]   colour the table's bytes by the kind of region that holds\n"
    "                       them: auto (the default: on a terminal, unless NO_COLOR\n"
    "                       is set or TERM is dumb), always (--color alone) or never\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "The table's rows are labelled in eight hexadecimal digits (more where the\n"
    "offsets need them); its character column shows bytes outside 0x20 to 0x7E\n"
    "as '.'.\n"
    "\n"
    "A FILE of '-' is standard input. A part that the file holds only in part\n"
    "is dumped as far as the file reaches, and said so on standard error.\n"
    "The part is read and written in pieces: a dump needs little memory\n"
    "whatever the size of the file.\n"
    "NAME is in the locale's encoding; #N is the printer at index N (from 0, as\n"
    "info's # column counts).\n"
    "\n"
    "Exit status: 0 done, 1 bad arguments or a printer the file lacks, 2 FILE could\n"
    "not be opened or read, 3 not a PAK file of a known generation, 4 the file\n"
    "holds the part only in part, or check finds errors in it (the dump is written\n"
    "whole all the same), 5 standard output could not be written.\n";

enum DumpedPart { kWhole, kHeader, kDirectory, kPrinter };
// These start above the range of a char, so they cannot collide with the short option letters that
// reach the same switch.
enum { kOptHeader = 0x200, kOptDirectory, kOptColor };

bool ParseNumber(const char* text, uint64_t* v) {
  // Both cases would get past strtoull: it wraps "-1" to the largest value without an error, and
  // for an empty string it leaves end on the terminator, which looks like a complete parse of 0.
  if (*text == '-' || *text == '\0') return false;
  // strtoull sets errno on overflow but does not clear it on success, so an older error would make
  // a good number fail.
  errno = 0;
  char* end = nullptr;
  *v = std::strtoull(text, &end, 0);
  return errno == 0 && *end == '\0';
}

// check's findings of what a part holds: those of the header and the
// directory, and of the blocks the part can reach: the dump of the header,
// the directory or one printer reads no other block, and of a block only
// what its checks read.
std::vector<Finding> FindingsOfPart(const PakInput& in, const PakInputPrinter* printer, uint64_t start, uint64_t end) {
  std::vector<bool> blocks(in.printers.size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    const PakInputPrinter& q = in.printers[i];
    blocks[i] = printer != nullptr ? &q == printer
                                   : q.ulDataOffset < end && start < uint64_t{q.ulDataOffset} + q.ulDataSize;
  }
  return CheckPak(in, blocks);
}

// The errors among them that lie in the part: those of its printer, or
// those whose position lies in the part.
size_t ErrorsOfPart(const PakInput& in, const std::vector<Finding>& findings, const PakInputPrinter* printer,
                    uint64_t start, uint64_t end) {
  const int32_t index = printer == nullptr ? -1 : static_cast<int32_t>(printer - in.printers.data());
  return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
    return f.severity == Severity::Error && (printer != nullptr ? f.index == index : f.offset >= start && f.offset < end);
  }));
}

// What the command line asks for.
struct DumpSettings {
  DumpedPart part = kWhole;
  int parts = 0;  // how many of --header, --directory and --printer
  const char* printer = nullptr;
  uint64_t offset = 0, length = UINT64_MAX;
  std::string format = "table";
  bool annotate = false;
  std::string colorWhen = "auto";
};

int ParseDumpOptions(int argc, char** argv, DumpSettings* s, int* first) {
  return ParseOptions(
      argc, argv, "p:s:n:f:a",
      {{"header", no_argument, nullptr, kOptHeader},
       {"directory", no_argument, nullptr, kOptDirectory},
       {"printer", required_argument, nullptr, 'p'},
       {"offset", required_argument, nullptr, 's'},
       {"length", required_argument, nullptr, 'n'},
       {"format", required_argument, nullptr, 'f'},
       {"annotate", no_argument, nullptr, 'a'},
       {"color", optional_argument, nullptr, kOptColor}},
      kHelp,
      [&](int c, const char* arg) {
        switch (c) {
          case kOptHeader: s->part = kHeader; ++s->parts; break;
          case kOptDirectory: s->part = kDirectory; ++s->parts; break;
          case 'p': s->part = kPrinter; s->printer = arg; ++s->parts; break;
          case 's':
            if (!ParseNumber(arg, &s->offset)) return UsageError("dump", std::string("bad offset '") + arg + "'");
            break;
          case 'n':
            if (!ParseNumber(arg, &s->length)) return UsageError("dump", std::string("bad length '") + arg + "'");
            break;
          case 'f':
            s->format = arg;
            if (s->format != "table" && s->format != "hex" && s->format != "raw")
              return UsageError("dump", "unknown format '" + s->format + "' (table, hex, raw)");
            break;
          case 'a': s->annotate = true; break;
          case kOptColor: s->colorWhen = arg != nullptr ? arg : "always"; break;
        }
        return 0;
      },
      first);
}

// Where the part lies in the file (*p: its printer, for --printer); a
// message and kExitUsage for a printer the file lacks.
int FindPart(const PakInput& in, const DumpSettings& s, uint64_t* start, uint64_t* size, const PakInputPrinter** p) {
  *start = 0;
  *size = in.fileSize;
  *p = nullptr;
  switch (s.part) {
    case kWhole: break;
    case kHeader: *size = kPakHeaderSize; break;
    case kDirectory:
      *start = kPakHeaderSize;
      *size = uint64_t{kPrinterEntrySize} * static_cast<uint64_t>(in.sNumOfPrinters > 0 ? in.sNumOfPrinters : 0);
      break;
    case kPrinter: {
      *p = LookupPrinter(in, s.printer);
      if (*p == nullptr) return kExitUsage;
      *start = (*p)->ulDataOffset;
      *size = (*p)->ulDataSize;
      break;
    }
  }
  return kExitOk;
}

}  // namespace

int CmdDump(int argc, char** argv) {
  DumpSettings s;
  int first = 0;
  const int rc = ParseDumpOptions(argc, argv, &s, &first);
  if (rc >= 0) return rc;
  if (s.parts > 1) return UsageError("dump", "give one of --header, --directory and --printer");
  bool color = false;
  if (!ColorWanted(s.colorWhen, stdout, &color))
    return UsageError("dump", "unknown --color '" + s.colorWhen + "' (auto, always, never)");
  if (s.annotate && s.format != "table") return UsageError("dump", "--annotate goes with the table format only");
  if (first >= argc) return UsageError("dump", "no FILE given");
  if (first + 1 < argc) return UsageError("dump", std::string("one FILE only; '") + argv[first + 1] + "' is one too many");

  PakInput in;
  const int open = OpenPakInput(argv[first], std::nullopt, &in);
  if (open != kExitOk) return open;
  uint64_t start = 0, size = 0;
  const PakInputPrinter* p = nullptr;
  if (const int found = FindPart(in, s, &start, &size, &p); found != kExitOk) return found;
  if (s.offset > size) {
    Message(in.path, "offset " + std::to_string(s.offset) + " lies past the part's " + std::to_string(size) + " bytes");
    return kExitUsage;
  }
  const uint64_t partStart = start, partEnd = start + size;
  start += s.offset;
  size = std::min(size - s.offset, s.length);
  // As much of the part as the file holds.
  const uint64_t held = start >= in.fileSize ? 0 : std::min(size, in.fileSize - start);
  if (held < size)
    Message(in.path, "the file ends at " + std::to_string(in.fileSize) + "; " + std::to_string(held) + " of " +
                         std::to_string(size) + " bytes are dumped");
  const std::vector<Finding> findings = FindingsOfPart(in, p, partStart, partEnd);
  const bool read = s.format == "table" && (s.annotate || color)
                        ? DumpTableAnnotated(Output(), in, start, held, findings, s.annotate, color)
                        : DumpPart(Output(), in, start, held, s.format);
  if (!read || in.ReadFailed()) return kExitInput;
  const int damage = DamageVerdict(in.path, ErrorsOfPart(in, findings, p, partStart, partEnd));
  return held < size ? static_cast<int>(kExitDamage) : damage;
}
