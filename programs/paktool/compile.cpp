// paktool compile: PPD files into a new PAK file, one printer per PPD.
//
// Each PPD gets an account on standard error (compile_ppds.h): a verdict
// line when it has anything to say, then one line for each cause of loss
// (-v: every item, with its PPD line).
// Without --lossy a loss (what the device data cannot hold) refuses the PPD
// and nothing is written; with it the item is left out and the file is
// written. A PPD that cannot be read or is not a PPD stops the compilation
// either way; a printer name already taken stops it as a loss does (with
// --lossy the later printer is left out). Notes (numbers stored rounded,
// items that the profile has no field for) never stop it; -q leaves them
// out. A closing line says what was written, or that nothing was.
#include <cstdio>
#include <string>
#include <vector>

#include "paktool/atomic_file.h"
#include "paktool/colour.h"
#include "paktool/common.h"
#include "paktool/compile_ppds.h"
#include "paktool/options.h"
#include "format/pak_writer.h"
#include "paktool/pak_edit.h"
#include "ppd/ppd_compile.h"

#include "commands.h"

namespace {

constexpr const char* kUsage =
    "Usage: paktool compile [OPTION]... -o OUT.pak PPD...\n"
    "Compile PPD files into a new PAK file, one printer per PPD, in the order\n"
    "given (PPDs that extract wrote of one file: in that file's order). A PPD\n"
    "named '-' is read from standard input.\n"
    "\n"
    "  -o, --output FILE   the PAK file to write (written whole or not at all;\n"
    "                      - for standard output)\n"
    "  -l, --layout NAME   kestrel (IBM DDPAK V1.2, the default), plover or bittern\n"
    "      --profile NAME  the same as --layout\n"
    "      --lossy         leave out, and say so, what the format cannot hold\n"
    "  -q, --quiet         leave out the notes\n"
    "  -v, --verbose       every item of each PPD's account with its line, not one\n"
    "                      line for each cause\n"
    "      --color[=WHEN]  colour the account's severity words: auto (the default:\n"
    "                      on a terminal, unless NO_COLOR is set or TERM is dumb),\n"
    "                      always (--color alone) or never\n"
    "      --wait SECONDS  wait at most SECONDS for another edit of FILE\n"
    "                      (default 10)\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Exit status: 0 written, 1 bad arguments, 2 a PPD cannot be read, 3 a file is\n"
    "not a PPD, 4 refused (what the format cannot hold without --lossy, a name\n"
    "already taken, more printers than a file holds), 5 the output cannot be\n"
    "written, or another edit held it all the while.\n";

enum { kOptLossy = 0x200, kOptWait, kOptColor };  // past the values ParseOptions keeps

// The closing line when nothing is written: how many of the PPDs were
// refused, and why.
void NotWritten(const std::string& output, size_t ppds, const CompileStop& stop) {
  std::string why;
  if (stop.refused > 0)
    why = std::to_string(stop.refused) + " of " + std::to_string(ppds) + " PPDs " +
          (stop.refused == 1 ? "holds" : "hold") + " what the format cannot";
  if (stop.namesTaken > 0)
    why += (why.empty() ? std::to_string(stop.namesTaken) + " of " + std::to_string(ppds) + " PPDs"
                        : ", " + std::to_string(stop.namesTaken)) +
           (stop.namesTaken == 1 ? " gives" : " give") + " a printer name already taken";
  Message(output, why.empty() ? std::string("not written") : "not written: " + why + " (--lossy leaves it out)");
}

}  // namespace

int CmdCompile(int argc, char** argv) {
  std::string output;
  std::optional<Layout> layout = Layout::Kestrel;
  CompileSettings settings;
  settings.lossyLeavesOutTakenNames = true;  // of a corpus that repeats a model name, the first is kept
  settings.verboseOption = "-v";
  double wait = kDefaultWaitSeconds;
  int first = 0;
  std::vector<option> longs = {{"output", required_argument, nullptr, 'o'},
                               {"lossy", no_argument, nullptr, kOptLossy},
                               {"quiet", no_argument, nullptr, 'q'},
                               {"verbose", no_argument, nullptr, 'v'},
                               {"wait", required_argument, nullptr, kOptWait},
                               {"color", optional_argument, nullptr, kOptColor}};
  std::string colorWhen = "auto";
  for (const option& o : LayoutOptions()) longs.push_back(o);
  const int parsed = ParseOptions(
      argc, argv, "o:qvl:", longs, kUsage,
      [&](int c, const char* arg) {
        if (c == 'o') output = arg;
        if (c == 'l') return LayoutOption("compile", arg, &layout);
        if (c == kOptLossy) settings.lossy = true;
        if (c == 'q') settings.quiet = true;
        if (c == 'v') settings.verbose = true;
        if (c == kOptWait) return WaitOption("compile", arg, &wait);
        if (c == kOptColor) colorWhen = arg != nullptr ? arg : "always";
        return 0;
      },
      &first);
  if (parsed >= 0) return parsed;
  if (!ColorWanted(colorWhen, stderr, &settings.color))
    return UsageError("compile", "unknown --color '" + colorWhen + "' (auto, always, never)");
  const BuildProfile* profile = kAllProfiles[static_cast<int>(*layout)];
  if (output.empty()) return UsageError("compile", "no output file (-o OUT.pak)");
  std::vector<std::string> inputs(argv + first, argv + argc);
  if (inputs.empty()) return UsageError("compile", "no PPD file");
  int fromStdin = 0;
  for (const std::string& in : inputs) fromStdin += in == "-";
  if (fromStdin > 1) return UsageError("compile", "standard input ('-') can be read only once");
  if (output == "-")
    if (const int rc = StandardOutputTakesAPak("compile"); rc != kExitOk) return rc;

  settings.layout = profile->layout;
  std::vector<CompiledPpd> printers;
  CompileStop stop;
  const int status = CompilePpds(inputs, settings, {}, &printers, &stop);
  if (status == kExitOk && printers.size() > kMaxPrinters) {
    Message("compile", std::to_string(printers.size()) + " printers are more than a PAK directory counts (32767)");
    return kExitRefused;
  }
  if (status != kExitOk) {
    NotWritten(output, inputs.size(), stop);
    return status;
  }
  PutInDirectoryOrder(&printers);
  PakImage pak{.signature = profile->szSignature};
  for (const CompiledPpd& c : printers)
    pak.printers.push_back({.name = c.printer.name, .data = ByteSpan{c.printer.block.data(), c.printer.block.size()}});
  const std::vector<uint8_t> bytes = WritePak(pak);
  int rc = kExitOk;
  if (output == "-") {
    rc = WriteToStandardOutput(bytes);
  } else {
    // Nothing of the target is read: the lock is held while it is written,
    // not while the PPDs compile.
    LockedTarget lock;
    rc = LockTarget(output, wait, &lock);
    if (rc == kExitOk) rc = ReplaceLockedTarget(lock, bytes);
  }
  // Standard output is checked when the run ends ("paktool: write error"),
  // so only a file gets the closing line.
  if (rc != kExitOk || output == "-") return rc;
  const size_t n = printers.size();
  Message(output, std::to_string(n) + (n == 1 ? " printer" : " printers") + " written" +
                      (stop.leftOut > 0 ? ", " + std::to_string(stop.leftOut) + " of them with things left out" : ""));
  return kExitOk;
}
