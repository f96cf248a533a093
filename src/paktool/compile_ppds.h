// Compiling PPD files into printers, as compile, add and replace do it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/ascii.h"
#include "format/layout.h"
#include "ppd/ppd_compile.h"

// A PPD compiled into a printer: the compiler's printer (its name for the
// directory and its block; its account is given by then) and the PPD it
// came from.
struct CompiledPpd {
  std::string path;  // as given; "-" is standard input
  ppdtool::CompiledPrinter printer;
};

struct CompileSettings {
  Layout layout = Layout::Kestrel;
  bool lossy = false;    // leave out what the format cannot hold, and say so
  bool quiet = false;    // leave the notes out
  bool verbose = false;  // every item of each PPD's account, not one line for each cause
  bool color = false;    // the account's severity words in colour
  const char* verboseOption = nullptr;  // the option that sets verbose, when the command has one
  // Whether --lossy leaves out a printer whose name is taken, as it leaves
  // out what the format cannot hold (compile: of a corpus that repeats a
  // model name the first is kept). A taken name is no limit of the format:
  // add and replace refuse it with or without --lossy.
  bool lossyLeavesOutTakenNames = false;
};

// Why a compilation stopped, beside the status, and how many PPDs came to what.
struct CompileStop {
  bool loss = false;       // something the format cannot hold, without --lossy
  bool nameTaken = false;  // a printer name that is taken
  size_t refused = 0;      // PPDs that hold what the format cannot (without --lossy)
  size_t namesTaken = 0;   // PPDs refused for a printer name that is taken
  size_t leftOut = 0;      // printers compiled with things left out (with --lossy)
};

// Compiles each PPD in turn, and gives an account of each on standard error:
// one verdict line for a PPD with anything to say ("paktool: PPD: refused: N
// things the format cannot hold", with --lossy "paktool: PPD: N things left
// out"), then one line for each cause with its count and the first keywords
// it names (a cause of one item gives the item), each with its severity
// word ("error:", "left out:", "note:"); verbose gives every item. An item
// is named by its PPD line where that is known ("paktool: PPD:412: ...").
// A printer name that a search by name could not tell apart (ASCII case
// folded) from one of `taken` or from an earlier PPD's is refused; with
// --lossy and lossyLeavesOutTakenNames it is left out. Every
// PPD is tried, so that all faults are reported; the status is that of the
// first that failed: kExitInput (cannot be opened or read, also with
// --lossy), kExitFormat (not a PPD, or nothing but the header line),
// kExitRefused (a loss without --lossy, a name taken); kExitOk when all
// compiled or were left out. *stop tells which refusals were among the
// reasons, and counts them.
int CompilePpds(const std::vector<std::string>& paths, const CompileSettings& settings,
                const std::vector<std::string>& taken, std::vector<CompiledPpd>* out, CompileStop* stop);

// The printers put in the order of their *PakDirectoryIndex when every one
// has one and no two share it: PPDs that extract wrote of one file go back
// in the file's order however they are given. Otherwise they keep the
// order given.
void PutInDirectoryOrder(std::vector<CompiledPpd>* printers);

// Whether a search by name could not tell the two apart. (Inline, so that
// the edits that compile nothing do not link the PPD compiler for it.)
inline bool SameName(const std::string& a, const std::string& b) { return AsciiFoldEqual(a, b); }

// The largest number of printers a directory counts (sNumOfPrinters is signed 16-bit).
constexpr size_t kMaxPrinters = 32767;
