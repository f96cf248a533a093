// paktool json: one file's contents as one JSON document, for scripts. The
// document is made and written by nlohmann-json; doc/paktool-json.md
// describes it.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "paktool/common.h"
#include "paktool/findings.h"
#include "paktool/json_writer.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"

#include "commands.h"

namespace {

// Turns one PAK file into one JSON document. CmdJson opens the first operand, makes the other
// operands into indexes into in.printers, and hands that list to WriteJson. The error count that
// comes back is judged by DamageVerdict, and the exit status is the highest of that verdict, a
// failed lookup and a failed read.
constexpr char kHelp[] =
    "Usage: paktool json [OPTION]... FILE [PRINTER]...\n"
    "Write the contents of a PAK file as one JSON document on standard output:\n"
    "the file's header and layout, and per printer (all, or those named) its\n"
    "directory record, every stored descriptor field with its file offset and\n"
    "value, the decoded strings, UI blocks, constraints, tables and the findings\n"
    "of check. Texts are UTF-8, converted from code page 850.\n"
    "\n"
    "  -l, --layout NAME  read the blocks as kestrel, plover or bittern\n"
    "      --force        decode also the blocks that check finds damaged (else a\n"
    "                     damaged printer is its directory record and findings)\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input. A PRINTER is found by its name in the\n"
    "locale's encoding, the case of ASCII letters folded, or by its index as #N\n"
    "(from 0, as info's # column counts).\n"
    "Exit status: 0 done, 1 bad arguments or a PRINTER the file lacks, 2 FILE could\n"
    "not be opened or read, 3 not a PAK file of a known generation, 4 check finds\n"
    "errors in the header, the directory or a printer written (the document is\n"
    "written whole all the same), 5 standard output could not be written.\n";

// Lies above the range of a character, so it cannot be mistaken for a short option letter such as
// 'l'.
enum { kOptForce = 0x200 };

}  // namespace

int CmdJson(int argc, char** argv) {
  std::optional<Layout> layout;
  bool force = false;
  int first = 0;
  const int rc = ParseOptions(
      argc, argv, "l:", {{"layout", required_argument, nullptr, 'l'}, {"force", no_argument, nullptr, kOptForce}},
      kHelp,
      [&](int c, const char* arg) {
        if (c == 'l') return LayoutOption("json", arg, &layout);
        if (c == kOptForce) force = true;
        return 0;
      },
      &first);
  if (rc >= 0) return rc;
  if (first >= argc) return UsageError("json", "no FILE given");

  PakInput in;
  const int open = OpenPakInput(argv[first], layout, &in);
  if (open != kExitOk) return open;
  std::vector<size_t> chosen;
  int status = kExitOk;
  // FILE stands alone: with first 1 and argc 2 there is no PRINTER, and each index is taken in
  // order.
  if (first + 1 == argc) {
    for (size_t i = 0; i < in.printers.size(); ++i) chosen.push_back(i);
  } else {
    for (int a = first + 1; a < argc; ++a) {
      const PakInputPrinter* p = LookupPrinter(in, argv[a]);
      if (p == nullptr) {
        // The loop goes on, so the remaining names are still looked up and those found are
        // written. If none is found, chosen stays empty, which is not the same as choosing all.
        status = kExitUsage;
        continue;
      }
      // The pointer must point into in.printers: the third element gives index 2. Arguments keep
      // their order, and a printer named twice is listed twice.
      chosen.push_back(static_cast<size_t>(p - in.printers.data()));
    }
  }
  const size_t errors = WriteJson(in, chosen, force);
  status = std::max(status, DamageVerdict(in.path, errors));
  // Asked last, so that a read that fails while the document is made counts too.
  return in.ReadFailed() ? std::max(status, static_cast<int>(kExitInput)) : status;
}
