// paktool compile: PPD files into a new PAK file, one printer per PPD.
//
// Every loss (what the device data cannot hold) goes to standard error with
// the PPD it comes from. Without --lossy a loss stops the compilation and
// nothing is written; with it the item is left out and the file is written.
// A PPD that cannot be read, is not a PPD or gives a printer name already
// taken stops the compilation either way. Notes (numbers stored rounded,
// items that the profile has no field for) never stop it; -q leaves them out.
#include <cstdio>
#include <string>
#include <vector>

#include "paktool/atomic_file.h"
#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/compile_ppds.h"
#include "paktool/options.h"
#include "paktool/pak_edit.h"
#include "ppd/ppd_compile.h"

namespace {

constexpr const char* kUsage =
    "Usage: paktool compile [OPTION]... -o OUT.pak PPD...\n"
    "Compile PPD files into a new PAK file, one printer per PPD, in the order given.\n"
    "A PPD named '-' is read from standard input.\n"
    "\n"
    "  -o, --output=FILE   the PAK file to write (written whole or not at all; - for standard\n"
    "                      output)\n"
    "  -l, --layout=NAME   kestrel (IBM DDPAK V1.2, the default), plover or bittern\n"
    "      --profile=NAME  the same as --layout\n"
    "      --lossy         leave out, and say so, what the format cannot hold\n"
    "  -q, --quiet         leave out the notes\n"
    "      --wait=SECONDS  wait at most SECONDS for another edit of FILE (default 10)\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n";

enum { kOptLossy = 0x200, kOptWait };  // past the values ParseOptions keeps

}  // namespace

int CmdCompile(int argc, char** argv) {
  std::string output;
  std::optional<Layout> layout = Layout::Kestrel;
  CompileSettings settings;
  settings.lossyLeavesOutTakenNames = true;  // of a corpus that repeats a model name, the first is kept
  double wait = kDefaultWaitSeconds;
  int first = 0;
  std::vector<option> longs = {{"output", required_argument, nullptr, 'o'},
                               {"lossy", no_argument, nullptr, kOptLossy},
                               {"quiet", no_argument, nullptr, 'q'},
                               {"wait", required_argument, nullptr, kOptWait}};
  for (const option& o : LayoutOptions()) longs.push_back(o);
  const int parsed = ParseOptions(
      argc, argv, "o:ql:", longs, kUsage,
      [&](int c, const char* arg) {
        if (c == 'o') output = arg;
        if (c == 'l') return LayoutOption("compile", arg, &layout);
        if (c == kOptLossy) settings.lossy = true;
        if (c == 'q') settings.quiet = true;
        if (c == kOptWait) return WaitOption("compile", arg, &wait);
        return 0;
      },
      &first);
  if (parsed >= 0) return parsed;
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
    Message(output, std::string("not written") + (stop.loss || stop.nameTaken ? " (--lossy leaves out what the format cannot hold)" : ""));
    return status;
  }
  std::vector<ppdtool::PakPrinter> pak;
  for (CompiledPpd& p : printers) pak.push_back(ppdtool::PakPrinter{p.name, std::move(p.block)});
  const std::vector<uint8_t> bytes = ppdtool::BuildPakFile(*profile, pak);
  if (output == "-") return WriteToStandardOutput(bytes);
  // Nothing of the target is read: the lock is held while it is written,
  // not while the PPDs compile.
  LockedTarget lock;
  if (const int rc = LockTarget(output, wait, &lock); rc != kExitOk) return rc;
  return ReplaceLockedTarget(lock, bytes);
}
