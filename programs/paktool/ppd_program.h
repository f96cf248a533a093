// paktool and paktool-ppd. The PPD library (and with it libcups and the
// libraries under it) is linked only into paktool-ppd, so that the commands
// that read PAK files start as fast as the inspectors. paktool runs the
// commands that need it there: compile, roundtrip, add and replace always
// (ppd_stand_ins.cpp), diff when its B is a PPD file (diff.cpp), extract unless
// --listing (extract.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "format/layout.h"
#include "paktool/extract_check.h"

// Replaces the process with paktool-ppd running the command argv[0] on the
// same arguments; returns, with a message and kExitInput, only when
// paktool-ppd cannot be started. It is looked for beside the running
// program (the build tree), then where the installation puts it.
int RunInPpdProgram(int argc, char** argv);

// Whether this program links the PPD library: paktool-ppd does
// (ppd_library.cpp), paktool does not (ppd_stand_ins.cpp).
bool LinksPpdLibrary();

// The PPD at path ("-": standard input) compiled for layout, with what the
// format cannot hold left out and the notes left out, into the bytes of a PAK
// file of that one printer; false, with the compiler's messages, when it does
// not compile. Only where LinksPpdLibrary().
bool CompilePpdToPak(const char* path, Layout layout, std::vector<uint8_t>* file);

// The PPD that extract writes for printer `index` of in, checked by compiling
// it back (ExtractChecked). Only where LinksPpdLibrary().
CheckedPpd ExtractCheckedPpd(const PakInput& in, size_t index);
