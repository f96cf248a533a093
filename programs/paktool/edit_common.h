// What the edits' commands (edit.cpp, edit_ppd.cpp) share: the lines of
// their help texts and the lookup of a printer by name.
#pragma once

#include <string>

#include "paktool/common.h"
#include "paktool/pak_edit.h"

#define KESTREL_EDIT_OPTIONS                                                     \
  "  -o, --output FILE   write the result to FILE (- for standard output) and\n" \
  "                      leave the input as it is\n"                            \
  "  -n, --dry-run       say what would change and write nothing\n"             \
  "      --force         edit a file that 'paktool check' finds damaged\n"      \
  "  -l, --layout NAME   kestrel, plover or bittern, over what the file shows\n" \
  "      --profile NAME  the same as --layout\n"                                \
  "      --wait SECONDS  wait at most SECONDS for another edit of the file\n"   \
  "                      (default 10)\n"
#define KESTREL_COMPILE_OPTIONS                                                  \
  "      --lossy         leave out, and say so, what the format cannot hold\n"  \
  "  -q, --quiet         leave out the compiler's notes\n"
#define KESTREL_HELP_OPTIONS                                                     \
  "      --help          show this help and exit\n"                             \
  "      --version       show the version and exit\n"                           \
  "\n"
// The closing paragraphs: the names, the lock.
#define KESTREL_EDIT_NOTES                                                       \
  "Printer names are taken and shown in the locale's encoding; a PRINTER of #N\n" \
  "is the printer at index N (from 0, as info's # column counts). The file is\n" \
  "locked from before it is read to the rename of the result over it, so that\n" \
  "two edits of one file never lose one of them; other hard links keep the old\n" \
  "content.\n"
// The printer that a name typed finds (its index in the file's directory,
// and so in Untouched(in)), or a message and kExitUsage.
inline int Lookup(const PakInput& in, const std::string& typed, int* index) {
  // The result must point into in.printers, because the index is worked out below by subtracting
  // the start of that array.
  const PakInputPrinter* p = LookupPrinter(in, typed);
  // index is left untouched here, so callers must test the status before using it.
  if (p == nullptr) return kExitUsage;
  *index = static_cast<int>(p - in.printers.data());
  return kExitOk;
}
