// paktool compile: PPD files into a new PAK file, one printer per PPD.
//
// Each PPD gets an account on standard error (compile_ppds.h): a verdict
// line when it has anything to say, its first items and a count of the rest.
// Without --lossy a loss (what the device data cannot hold) refuses the PPD
// and nothing is written; with it the item is left out and the file is
// written. A PPD that cannot be read, is not a PPD or gives a printer name
// already taken stops the compilation either way. Notes (numbers stored
// rounded, items that the profile has no field for) never stop it; -q leaves
// them out. A closing line says what was written, or that nothing was.
#include <cstdio>
#include <string>
#include <vector>

#include "paktool/atomic_file.h"
#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/compile_ppds.h"
#include "paktool/options.h"
#include "format/pak_writer.h"
#include "ppd/ppd_compile.h"

namespace {

constexpr const char* kUsage =
    "Usage: paktool compile [OPTION]... -o OUT.pak PPD...\n"
    "Compile PPD files into a new PAK file, one printer per PPD, in the order given.\n"
    "A PPD named '-' is read from standard input.\n"
    "\n"
    "  -o, --output=FILE   the PAK file to write (written whole or not at all)\n"
    "  -l, --layout=NAME   kestrel (IBM DDPAK V1.2, the default), plover or bittern\n"
    "      --profile=NAME  the same as --layout\n"
    "      --lossy         leave out, and say so, what the format cannot hold\n"
    "  -q, --quiet         leave out the notes\n"
    "  -v, --verbose       every item of each PPD's account, not the first five\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n";

enum { kOptLossy = 0x200 };  // past the values ParseOptions keeps

}  // namespace

int CmdCompile(int argc, char** argv) {
  std::string output;
  std::optional<Layout> layout = Layout::Kestrel;
  CompileSettings settings;
  int first = 0;
  std::vector<option> longs = {{"output", required_argument, nullptr, 'o'},
                               {"lossy", no_argument, nullptr, kOptLossy},
                               {"quiet", no_argument, nullptr, 'q'},
                               {"verbose", no_argument, nullptr, 'v'}};
  for (const option& o : LayoutOptions()) longs.push_back(o);
  const int parsed = ParseOptions(
      argc, argv, "o:qvl:", longs, kUsage,
      [&](int c, const char* arg) {
        if (c == 'o') output = arg;
        if (c == 'l') return LayoutOption("compile", arg, &layout);
        if (c == kOptLossy) settings.lossy = true;
        if (c == 'q') settings.quiet = true;
        if (c == 'v') settings.verbose = true;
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

  settings.layout = profile->layout;
  std::vector<CompiledPpd> printers;
  bool lossStopped = false;
  CompileTally tally;
  const int status = CompilePpds(inputs, settings, {}, &printers, &lossStopped, &tally);
  if (status == kExitOk && printers.size() > kMaxPrinters) {
    Message("compile", std::to_string(printers.size()) + " printers are more than a PAK directory counts (32767)");
    return kExitRefused;
  }
  if (status != kExitOk) {
    if (tally.refused > 0)
      Message(output, "not written: " + std::to_string(tally.refused) + " of " + std::to_string(inputs.size()) +
                          " PPDs hold what the format cannot (--lossy leaves it out)");
    else
      Message(output, "not written");
    return status;
  }
  PakImage pak{.signature = profile->szSignature};
  for (const CompiledPpd& p : printers) pak.printers.push_back({.name = p.name, .data = ByteSpan{p.block.data(), p.block.size()}});
  std::string error;
  if (!WriteFileAtomically(output, WritePak(pak), &error)) {
    Message(output, error);
    return kExitOutput;
  }
  const size_t n = printers.size();
  Message(output, std::to_string(n) + (n == 1 ? " printer" : " printers") + " written" +
                      (tally.leftOut > 0 ? ", " + std::to_string(tally.leftOut) + " of them with things left out" : ""));
  return kExitOk;
}
