// What the edits' commands (edit.cpp, edit_ppd.cpp) share: the lines of
// their help texts and the lookup of a printer by name.
#pragma once

#include <string>
#include <vector>

#include "paktool/common.h"
#include "paktool/pak_edit.h"

#define KESTREL_EDIT_OPTIONS                                                                    \
  "  -o, --output=FILE   write the result to FILE and leave the input as it is\n"             \
  "  -n, --dry-run       say what would change and write nothing\n"                           \
  "      --force         edit a file that 'paktool check' finds damaged\n"                    \
  "      --profile=NAME  kestrel, plover or bittern, over what the file shows\n"
#define KESTREL_COMPILE_OPTIONS                                                                 \
  "      --lossy         leave out, and say so, what the format cannot hold\n"                \
  "  -q, --quiet         leave out the compiler's notes\n"
#define KESTREL_COMMON_OPTIONS                                                                  \
  "      --help          show this help and exit\n"                                           \
  "      --version       show the version and exit\n"                                         \
  "\n"                                                                                          \
  "Exit status: 0 done, 1 bad arguments, 2 an input cannot be read, 3 an input is not a PPD\n" \
  "or not a PAK file of a known generation, 4 refused (a name already taken, a damaged file,\n"  \
  "what the format cannot hold), 5 the output cannot be written.\n"

inline std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The printer that a name finds, or a message and kExitUsage.
inline int Lookup(const PakInput& in, const std::vector<PakImagePrinter>& printers, const std::string& name, int* index) {
  *index = FindIndex(printers, name);
  if (*index >= 0) return kExitOk;
  Message(in.path, "has no printer named " + Quoted(name));
  return kExitUsage;
}
