// paktool roundtrip: PPD -> compile -> action P -> PPD, judged by libcups's reader.
//
//   paktool roundtrip [--layout NAME] [--program PATH] [--lossy] [-j N] [--from LIST] [--keep DIR] [-v] PPD...
//
// Each PPD is compiled (as compile does it) into a PAK file for the profile;
// the program (a build of that profile, by default the one beside paktool)
// writes the printer's PPD listing with action P; then the original and the
// listing are opened with libcups in relaxed conformance and compared as a
// PPD consumer sees them (ppdtool::CompareModels). With --lossy the PPD is
// compiled as compile --lossy does it, and what each loss names is taken
// from the original before the comparison: so everything the compiler does
// not name must come back.
//
// One line per difference goes to standard output, then the count of what
// was compared apart, one line per skipped PPD with its reasons (-v: all of
// them), the number of PPDs skipped for each reason, and last
// "N passed, M failed, K skipped".
//
// Skipped is a PPD that the format cannot hold (one with a loss that the
// compiler reports; without --lossy), and one whose listing holds a line
// longer than the 255 characters a PPD reader takes.
//
// Compared apart, and not counted as differences: code that is equal once
// PPD hexadecimal substrings are decoded and CR LF is taken as LF (libcups
// decodes such substrings only in JCL options and reads a raw CR LF as LF,
// while the listing writes code outside the JCL section as raw bytes);
// numbers that the block stores as whole numbers (page dimensions, custom
// page size limits, order dependencies, which it also stores as at least 1);
// the "Custom" choice of a custom option, which libcups reads back as
// "_Custom" where the block keeps it as a plain entry.
//
// --from LIST reads more PPD paths from LIST, one a line. -j N runs N PPDs at
// once (the output stays in input order). --keep DIR keeps each listing there
// as NNNN.ppd (in input order) with DIR/index.txt naming its source.
//
// paktool roundtrip --pak [--layout NAME] [--from LIST] PAK... goes the other
// way: each printer of each PAK file is taken out as extract does it
// (ExtractChecked), compiled back and compared with diff's comparison; one
// verdict line a printer, the differences of a failed one indented below it,
// and the totals.
//
// Exit status: 0 when nothing differs, 4 when a PPD (or a printer) came back
// with a difference, 1 for bad arguments, 2 when the program or a list cannot
// be read (and, with --pak, when a PAK file cannot), 3 for a file that is no
// PAK file or whose layout cannot be told.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/extract_check.h"
#include "paktool/findings.h"
#include "paktool/options.h"
#include "paktool/pak_input.h"
#include "paktool/parallel.h"
#include "paktool/ppd_extract.h"
#include "format/pak_writer.h"
#include "ppd/ppd_compare.h"
#include "ppd/ppd_compile.h"
#include "ppd/ppd_model.h"

#include "commands.h"

extern char** environ;

namespace {

using ppdtool::Model;
using ppdtool::Option;

enum class Outcome { Passed, Failed, Skipped };

struct Result {
  Outcome outcome = Outcome::Passed;
  std::vector<std::string> lines;  // differences, or the reasons for a skip
  std::vector<std::string> skipKinds;
  ppdtool::ComparedApart apart;
};

// Runs `program pak P` with standard output into `listing`; the exit status,
// or -1 when the program could not be started.
int RunListing(const std::string& program, const std::string& pak, const std::string& listing) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(pak.c_str()), const_cast<char*>("P"),
                             nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A PPD reader refuses a line longer than 255 characters. The listing writes
// some texts on one line that the PPD may spread over several (the JCL
// strings, JCL code) or longer than the PPD (hexadecimal substrings for
// control bytes), so its lines are measured as written.
using ppdtool::kPpdLineLimit;
std::vector<std::string> LongLines(const std::string& listing) {
  std::vector<std::string> out;
  std::ifstream f(listing, std::ios::binary);
  size_t number = 0;
  for (std::string line; std::getline(f, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() <= kPpdLineLimit) continue;
    const std::string keyword = line.substr(0, std::min(line.find_first_of(" :"), size_t{40}));
    out.push_back("line " + std::to_string(number) + " of the listing (" + keyword + ") is " +
                  std::to_string(line.size()) + " characters, longer than the 255 a PPD reader takes");
  }
  return out;
}

struct Settings {
  const BuildProfile* profile = nullptr;
  bool pak = false;                    // the inputs are PAK files: PAK -> extract -> compile -> PAK
  std::optional<Layout> forcedLayout;  // --layout as given
  std::string program;
  std::string work;  // temporary folder
  std::string keep;  // folder for the listings, or empty
  bool verbose = false;
  bool lossy = false;  // compile with --lossy and compare what it keeps
};

std::string NumberedName(size_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04zu", i);
  return buf;
}

Result RoundTrip(const Settings& s, const std::string& path, size_t index) {
  Result r;
  Model original;
  std::string error;
  if (!ppdtool::LoadPpd(path, &original, &error)) {
    r.outcome = Outcome::Skipped;
    r.skipKinds.push_back("libcups cannot read it");
    r.lines.push_back("libcups cannot read it: " + error);
    return r;
  }
  const ppdtool::CompiledPrinter printer = ppdtool::CompilePrinter(original, s.profile->layout, s.lossy, "PRINTER");
  if (!printer.compiled) {
    r.outcome = Outcome::Skipped;
    for (const ppdtool::Loss& l : printer.losses) {
      if (std::find(r.skipKinds.begin(), r.skipKinds.end(), l.kind) == r.skipKinds.end()) r.skipKinds.push_back(l.kind);
      r.lines.push_back(l.text);
    }
    return r;
  }
  // What the compiler says it leaves out is taken from the original first,
  // so that the comparison checks that everything else is kept.
  const Model kept = s.lossy ? ppdtool::WithLossesApplied(original, printer.losses) : original;
  const std::string stem = s.work + "/" + NumberedName(index);
  const std::string pak = stem + ".pak";
  const std::string listing = s.keep.empty() ? stem + ".ppd" : s.keep + "/" + NumberedName(index) + ".ppd";
  {
    // A scratch file of the run's own folder: checked, not synced.
    const std::vector<uint8_t> bytes = WritePak(
        {.signature = s.profile->szSignature, .printers = {{.name = printer.name, .data = ByteSpan{printer.block.data(), printer.block.size()}}}});
    FILE* f = std::fopen(pak.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int err = errno;
    if (f == nullptr || std::fclose(f) != 0 || !written) {
      r.outcome = Outcome::Failed;
      r.lines.push_back(pak + " cannot be written: " + std::strerror(f == nullptr || !written ? err : errno));
      std::remove(pak.c_str());
      return r;
    }
  }
  const int status = RunListing(s.program, pak, listing);
  std::remove(pak.c_str());
  Model listed;
  std::vector<std::string> longLines;
  if (status == 0) longLines = LongLines(listing);
  struct stat listedStat {};
  if (status != 0) {
    r.outcome = Outcome::Failed;
    r.lines.push_back("the program ended with status " + std::to_string(status));
  } else if (stat(listing.c_str(), &listedStat) != 0 || listedStat.st_size == 0) {
    r.outcome = Outcome::Failed;
    r.lines.push_back("the program wrote no listing (exit status 0)");
  } else if (!longLines.empty()) {
    r.outcome = Outcome::Skipped;
    r.skipKinds.push_back("listing line longer than a PPD reader takes");
    r.lines = longLines;
  } else if (!ppdtool::LoadPpd(listing, &listed, &error)) {
    r.outcome = Outcome::Failed;
    r.lines.push_back("libcups cannot read the listing: " + error);
  } else {
    ppdtool::ModelDifferences d = ppdtool::CompareModels(kept, std::move(listed), s.profile->layout == Layout::Kestrel);
    r.lines = std::move(d.lines);
    r.apart = d.apart;
    if (!r.lines.empty()) r.outcome = Outcome::Failed;
  }
  if (s.keep.empty()) std::remove(listing.c_str());
  return r;
}

constexpr const char* kUsage =
    "Usage: paktool roundtrip [OPTION]... PPD...\n"
    "  or:  paktool roundtrip --pak [OPTION]... PAK...\n"
    "Compile each PPD, write it back with action P of a deliverable and compare\n"
    "the two as libcups reads them. With --pak, take each printer of each PAK file\n"
    "out as paktool extract does, compile it back (compile --lossy, the same\n"
    "layout) and compare the two blocks as paktool diff does: one verdict line a\n"
    "printer, with the differences of one that failed below it.\n"
    "\n"
    "      --pak           the inputs are PAK files (the other direction); --from and\n"
    "                      -l apply, and the printers are compared on every core\n"
    "  -l, --layout NAME   kestrel (the default), plover or bittern\n"
    "      --profile NAME  the same as --layout\n"
    "      --program PATH  the deliverable that writes the listing (default: the\n"
    "                      profile's, beside paktool)\n"
    "      --lossy         compile as compile --lossy does, and compare what it\n"
    "                      keeps\n"
    "  -j, --jobs N        compare N PPDs at once\n"
    "      --from LIST     read more PPD paths from LIST, one a line\n"
    "      --keep DIR      keep the listings in DIR as NNNN.ppd, with DIR/index.txt\n"
    "                      naming their sources\n"
    "  -v, --verbose       every reason of each skipped PPD\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Exit status: 0 every PPD compared passed, 1 bad arguments, 2 a PPD or the\n"
    "list cannot be read or the deliverable cannot be run, 4 a PPD came back\n"
    "different, 5 the scratch folder cannot be made or standard output cannot be\n"
    "written. With --pak: 0 every printer came back whole, 2 a PAK file cannot be\n"
    "read, 3 one is no PAK file or its layout cannot be told, 4 a printer came\n"
    "back different.\n";

// The deliverable of a profile in paktool's own folder.
std::string ProgramBeside(const std::string& name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

}  // namespace

namespace {

// The options; -1 when the command goes on, else its exit status.
int ParseRoundtrip(int argc, char** argv, Settings* s, std::vector<std::string>* inputs, unsigned* jobs) {
  enum { kOptProgram = 0x200, kOptFrom, kOptKeep, kOptLossy, kOptPak };  // past the values ParseOptions keeps
  std::optional<Layout> layout = Layout::Kestrel;
  int first = 0;
  std::vector<option> longs = {{"program", required_argument, nullptr, kOptProgram},
                               {"jobs", required_argument, nullptr, 'j'},
                               {"from", required_argument, nullptr, kOptFrom},
                               {"keep", required_argument, nullptr, kOptKeep},
                               {"verbose", no_argument, nullptr, 'v'},
                               {"lossy", no_argument, nullptr, kOptLossy},
                               {"pak", no_argument, nullptr, kOptPak}};
  for (const option& o : LayoutOptions()) longs.push_back(o);
  const int parsed = ParseOptions(
      argc, argv, "j:vl:", longs, kUsage,
      [&](int c, const char* arg) {
        switch (c) {
          case 'l':
            if (const int bad = LayoutOption("roundtrip", arg, &layout)) return bad;
            s->forcedLayout = layout;
            break;
          case kOptPak:
            s->pak = true;
            break;
          case kOptProgram:
            s->program = arg;
            break;
          case 'j': {
            char* end = nullptr;
            const long n = std::strtol(arg, &end, 10);
            if (end == arg || *end != '\0' || n < 1 || n > 1024)
              return UsageError("roundtrip", "-j takes a number from 1 to 1024, not '" + std::string(arg) + "'");
            *jobs = static_cast<unsigned>(n);
            break;
          }
          case kOptFrom: {
            std::ifstream list(arg);
            if (!list) {
              Message(arg, std::string("cannot be read: ") + std::strerror(errno));
              return static_cast<int>(kExitInput);
            }
            for (std::string line; std::getline(list, line);)
              if (!line.empty()) inputs->push_back(line);
            break;
          }
          case kOptKeep:
            s->keep = arg;
            break;
          case 'v':
            s->verbose = true;
            break;
          case kOptLossy:
            s->lossy = true;
            break;
        }
        return 0;
      },
      &first);
  if (parsed >= 0) return parsed;
  inputs->insert(inputs->end(), argv + first, argv + argc);
  s->profile = kAllProfiles[static_cast<int>(*layout)];
  if (inputs->empty()) return UsageError("roundtrip", s->pak ? "no PAK file" : "no PPD file");
  if (s->pak && (s->lossy || !s->keep.empty() || !s->program.empty()))
    return UsageError("roundtrip", "--pak takes neither --lossy, --keep nor --program");
  return -1;
}

// Round trips of all inputs, N at once; the results in input order.
std::vector<Result> RoundTripAll(const Settings& s, const std::vector<std::string>& inputs, unsigned jobs) {
  std::vector<Result> results(inputs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < inputs.size();) results[i] = RoundTrip(s, inputs[i], i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < std::min<size_t>(jobs, inputs.size()); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();

  return results;
}

// The differences, what was compared apart, the skipped PPDs and the totals.
int Report(const Settings& s, const std::vector<std::string>& inputs, const std::vector<Result>& results) {
  long passed = 0, failed = 0, skipped = 0;
  ppdtool::ComparedApart apart;
  std::map<std::string, long> skipKinds;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Result& r = results[i];
    apart.Add(r.apart);
    if (r.outcome == Outcome::Passed) ++passed;
    if (r.outcome == Outcome::Failed) {
      ++failed;
      for (const std::string& line : r.lines) std::fprintf(Output(), "%s: %s\n", inputs[i].c_str(), line.c_str());
    }
  }
  std::fprintf(Output(), 
      "compared apart: %ld codes equal once hexadecimal substrings are decoded and CR LF is LF, "
      "%ld order dependencies stored as whole numbers from 1, %ld dimensions stored as whole numbers, "
      "%ld \"Custom\" choices of custom options read back as \"_Custom\"\n",
      apart.codes, apart.orders, apart.dimensions, apart.customs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Result& r = results[i];
    if (r.outcome != Outcome::Skipped) continue;
    ++skipped;
    for (const std::string& k : r.skipKinds) ++skipKinds[k];
    std::string kinds;
    for (const std::string& k : r.skipKinds) kinds += (kinds.empty() ? "" : "; ") + k;
    std::fprintf(Output(), "skipped %s: %s (%s)\n", inputs[i].c_str(), kinds.c_str(), r.lines.front().c_str());
    if (s.verbose)
      for (size_t k = 1; k < r.lines.size(); ++k) std::fprintf(Output(), "  %s\n", r.lines[k].c_str());
  }
  for (const auto& [kind, n] : skipKinds) std::fprintf(Output(), "skipped for %s: %ld\n", kind.c_str(), n);
  std::fprintf(Output(), "%ld passed, %ld failed, %ld skipped\n", passed, failed, skipped);
  return failed == 0 ? kExitOk : kExitDamage;
}

// ---- PAK -> PPD -> PAK ------------------------------------------------------

// One printer taken out and compiled back.
struct PrinterVerdict {
  Outcome outcome = Outcome::Passed;
  std::vector<std::string> lines;  // the differences, or why it was skipped or failed
};

std::vector<PrinterVerdict> RoundTripPrinters(const PakInput& in) {
  std::vector<PrinterVerdict> v(in.printers.size());
  const std::vector<Finding> findings = CheckPak(in);
  ParallelFor(in.printers.size(), [&](size_t i) {
    if (const Finding* f = FirstBlockError(findings, i)) {
      v[i].outcome = Outcome::Skipped;
      v[i].lines.push_back("damaged (" + f->record + ": " + f->found + ")");
      return;
    }
    const CheckedPpd c = ExtractChecked(in, i);
    if (!c.compiled) {
      v[i].outcome = Outcome::Failed;
      v[i].lines.push_back("its PPD does not compile back: " + c.error);
      return;
    }
    for (const Difference& d : c.leftOut) v[i].lines.push_back(DifferenceLine(d));
    if (!v[i].lines.empty()) v[i].outcome = Outcome::Failed;
  });
  return v;
}

// Each printer of each file: "FILE: "NAME": passed", "... failed (N
// differences)" with the differences below it, "... skipped: why"; a file
// that cannot be read is one line too. The totals close the report.
int RoundTripPaks(const Settings& s, const std::vector<std::string>& inputs) {
  long passed = 0, failed = 0, skipped = 0;
  int status = kExitOk;
  for (const std::string& path : inputs) {
    PakInput in;
    if (const int open = OpenPakInput(path.c_str(), s.forcedLayout, &in); open != kExitOk) {
      status = std::max(status, open);
      continue;
    }
    if (!in.layout && !in.printers.empty()) {
      Message(in.path, "cannot tell whether its blocks are plover's or bittern's (" + in.layoutEvidence +
                           "); give --layout");
      status = std::max(status, static_cast<int>(kExitFormat));
      continue;
    }
    const std::vector<PrinterVerdict> verdicts = RoundTripPrinters(in);
    for (size_t i = 0; i < verdicts.size(); ++i) {
      const PrinterVerdict& v = verdicts[i];
      const std::string head = path + ": \"" + Cp850ToLocale(in.printers[i].name) + "\": ";
      if (v.outcome == Outcome::Passed) {
        ++passed;
        std::fprintf(Output(), "%spassed\n", head.c_str());
      } else if (v.outcome == Outcome::Skipped) {
        ++skipped;
        std::fprintf(Output(), "%sskipped: %s\n", head.c_str(), v.lines.front().c_str());
      } else {
        ++failed;
        std::fprintf(Output(), "%sfailed (%zu difference%s)\n", head.c_str(), v.lines.size(),
                     v.lines.size() == 1 ? "" : "s");
        for (const std::string& line : v.lines) std::fprintf(Output(), "  %s\n", line.c_str());
      }
    }
  }
  std::fprintf(Output(), "%ld passed, %ld failed, %ld skipped\n", passed, failed, skipped);
  if (status != kExitOk) return status;
  return failed == 0 ? kExitOk : kExitDamage;
}

}  // namespace

int CmdRoundtrip(int argc, char** argv) {
  Settings s;
  std::vector<std::string> inputs;
  unsigned jobs = 1;
  if (const int parsed = ParseRoundtrip(argc, argv, &s, &inputs, &jobs); parsed >= 0) return parsed;
  if (s.pak) return RoundTripPaks(s, inputs);
  if (s.program.empty()) s.program = ProgramBeside(s.profile->name);
  if (access(s.program.c_str(), X_OK) != 0) {
    Message(s.program, std::string("cannot be run: ") + std::strerror(errno));
    return kExitInput;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/roundtrip.XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    Message(templ, std::string("cannot make a temporary folder: ") + std::strerror(errno));
    return kExitOutput;
  }
  s.work = templ;
  if (!s.keep.empty()) {
    mkdir(s.keep.c_str(), 0755);
    std::ofstream index(s.keep + "/index.txt");
    for (size_t i = 0; i < inputs.size(); ++i) index << NumberedName(i) << ".ppd " << inputs[i] << "\n";
  }

  const std::vector<Result> results = RoundTripAll(s, inputs, jobs);
  rmdir(s.work.c_str());
  return Report(s, inputs, results);
}
