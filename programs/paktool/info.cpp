// paktool info: per file its generation, layout and printers; per printer
// where its block lies, what it holds and whether check finds anything.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"
#include "paktool/info_table.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"

#include "commands.h"

namespace {

// Lists PAK files one after another and folds what happens to each into one exit status with
// std::max, so a file that cannot be opened does not stop the ones after it. CmdInfo reads the
// options, then sends each path either to ShowNames, which opens the directory alone, or through
// OpenPakInput, ShowInfo and DamageVerdict.
constexpr char kHelp[] =
    "Usage: paktool info [OPTION]... FILE...\n"
    "List each PAK file's signature, generation, layout and printers: per printer\n"
    "its name, block offset, size and flags, PC file name, model name, the counts\n"
    "of UI blocks, entries and constraints, and what check finds in it; then the\n"
    "PC file names that printers share (extract names those files by printer name).\n"
    "\n"
    "  -l, --layout NAME  read the blocks as kestrel, plover or bittern\n"
    "      --names        list the printer names alone, one a line, in the order\n"
    "                     of the directory (nothing is checked, no block is read)\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input. Names are shown in the locale's encoding.\n"
    "Exit status: 0 done, 1 bad arguments, 2 a file could not be opened or read,\n"
    "3 not a PAK file of a known generation, 4 check finds errors in a file (its\n"
    "listing is written whole all the same), 5 standard output could not be\n"
    "written; with several files, the highest. With --names: 0, 2, 3 or 5.\n";

// --names: each name in the locale's encoding, control characters as '?',
// so that each is one line.
int ShowNames(const char* path) {
  PakInput in;
  if (const int open = OpenPakDirectory(path, &in); open != kExitOk) return open;
  std::string names;
  for (const PakInputPrinter& p : in.printers) {
    std::string name = Cp850ToLocale(p.name);
    // Works on the converted bytes. Without the cast, a byte such as 0xC3 would be negative where
    // char is signed and turn into '?'. A zero byte is replaced too, so fputs does not stop at it.
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    names += name + '\n';
  }
  std::fputs(names.c_str(), Output());
  // Asked after the names are out: those that were read are still listed, and the status tells of
  // the failure.
  return in.ReadFailed() ? kExitInput : kExitOk;
}

}  // namespace

int CmdInfo(int argc, char** argv) {
  std::optional<Layout> layout;
  bool names = false;
  int first = 0;
  const int rc = ParseOptions(
      argc, argv, "l:", {{"layout", required_argument, nullptr, 'l'}, {"names", no_argument, nullptr, 'N'}}, kHelp,
      [&](int c, const char* arg) {
        if (c == 'N') names = true;
        return c == 'l' ? LayoutOption("info", arg, &layout) : 0;
      },
      &first);
  // A negative result means go on; zero or more is already the exit status.
  if (rc >= 0) return rc;
  if (first >= argc) return UsageError("info", "no FILE given");
  int status = kExitOk;
  for (int i = first; i < argc; ++i) {
    if (names) {
      status = std::max(status, ShowNames(argv[i]));
      continue;
    }
    PakInput in;
    const int open = OpenPakInput(argv[i], layout, &in);
    if (open != kExitOk) {
      status = std::max(status, open);
      continue;
    }
    if (i > first) std::fprintf(Output(), "\n");
    // ShowInfo runs first, as the argument, so the listing is out before its error count is
    // judged.
    status = std::max(status, DamageVerdict(in.path, ShowInfo(in)));
    // The higher status stays: a file with both damage (4) and a failed read (2) gives 4.
    if (in.ReadFailed()) status = std::max(status, static_cast<int>(kExitInput));
  }
  return status;
}
