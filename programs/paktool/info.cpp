// paktool info: per file its generation, layout and printers; per printer
// where its block lies, what it holds and whether check finds anything.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "paktool/common.h"
#include "paktool/findings.h"
#include "paktool/info_table.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"

#include "commands.h"

namespace {

constexpr char kHelp[] =
    "Usage: paktool info [OPTION]... FILE...\n"
    "List each PAK file's signature, generation, layout and printers: per printer\n"
    "its name, block offset, size and flags, PC file name, model name, the counts\n"
    "of UI blocks, entries and constraints, and what check finds in it; then the\n"
    "PC file names that printers share (extract names those files by printer name).\n"
    "\n"
    "  -l, --layout NAME  read the blocks as kestrel, plover or bittern\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input. Names are shown in the locale's encoding.\n"
    "Exit status: 0 done, 1 bad arguments, 2 a file could not be opened or read,\n"
    "3 not a PAK file of a known generation, 4 check finds errors in a file (its\n"
    "listing is written whole all the same), 5 standard output could not be\n"
    "written; with several files, the highest.\n";

}  // namespace

int CmdInfo(int argc, char** argv) {
  std::optional<Layout> layout;
  int first = 0;
  const int rc = ParseLayoutOnly(argc, argv, kHelp, &layout, &first);
  if (rc >= 0) return rc;
  if (first >= argc) return UsageError("info", "no FILE given");
  int status = kExitOk;
  for (int i = first; i < argc; ++i) {
    PakInput in;
    const int open = OpenPakInput(argv[i], layout, &in);
    if (open != kExitOk) {
      status = std::max(status, open);
      continue;
    }
    if (i > first) std::fprintf(Output(), "\n");
    status = std::max(status, DamageVerdict(in.path, ShowInfo(in)));
    if (in.ReadFailed()) status = std::max(status, static_cast<int>(kExitInput));
  }
  return status;
}
