// paktool and paktool-ppd. The PPD library (and with it libcups and the
// libraries under it) is linked only into paktool-ppd, so that the commands
// that read PAK files start as fast as the inspectors. The split is made in
// two places only: the commands marked needsPpd in the command table
// (run.cpp), which Run starts in paktool-ppd when this program has no PPD
// compiler, and diff and extract, which ask for the compiler when its B may
// be a PPD and unless --listing.
#pragma once

#include <cstdint>
#include <vector>

#include "format/layout.h"
#include "paktool/extract_check.h"
#include "paktool/pak_input.h"

// What paktool-ppd has and paktool has not: the PPD compiler, and the
// commands that compile PPDs.
struct PpdCompiler {
  // The PPD at path ("-": standard input) compiled for layout, with what the
  // format cannot hold left out and the notes left out, into the bytes of a
  // PAK file of that one printer; false, with the compiler's messages, when
  // it does not compile.
  bool (*compilePpdToPak)(const char* path, Layout layout, std::vector<uint8_t>* file);
  int (*compile)(int argc, char** argv);
  int (*roundtrip)(int argc, char** argv);
  int (*add)(int argc, char** argv);
  int (*replace)(int argc, char** argv);
  // The PPD that extract writes for printer `index` of in, checked by
  // compiling it back (ExtractChecked); extract without --listing runs here.
  CheckedPpd (*extractChecked)(const PakInput& in, size_t index);
};

// paktool-ppd's compiler, set by its main (ppd_main.cpp) before anything
// runs; null in paktool.
extern const PpdCompiler* gPpdCompiler;

// Replaces the process with paktool-ppd running the command argv[0] on the
// same arguments and the same standard input; returns, with a message and
// kExitInput, only when paktool-ppd cannot be started. It is the program
// that PAKTOOL_PPD_PROGRAM names when that is set and not empty, else
// paktool-ppd beside the running program (the build tree), else where the
// installation puts it.
int RunInPpdProgram(int argc, char** argv);

// Standard input, which this program has read, made readable once more from
// its start: for paktool-ppd, or for the PPD reader, which read standard
// input as any program does. False, with errno, when it cannot be.
bool PutBackStandardInput(const FileBytes& bytes);
