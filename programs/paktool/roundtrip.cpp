// paktool roundtrip: PPD -> compile -> action P -> PPD, judged by libcups's reader.
//
//   paktool roundtrip [--layout NAME] [--program PATH] [-j N] [--from LIST] [--keep DIR] [-v] PPD...
//
// Each PPD is compiled (as compile does it, without --lossy) into a PAK file
// for the profile; the program (a build of that profile, by default the one
// beside paktool) writes the printer's PPD listing with action P; then the
// original and the listing are opened with libcups in relaxed conformance and
// compared as a PPD consumer sees them: options (keyword, translation, UI
// type, section, order, default), their choices (keyword, translation, code),
// the constraints as pairs, the page sizes with their imageable areas, the
// fonts, the custom page size, the JCL strings and a few printer features.
// The listing declares code page 850 (*LanguageEncoding: OS2-850), which
// libcups does not know and passes through, so its translations are read as
// code page 850 before they are compared with the original's, which libcups
// hands over in UTF-8.
//
// One line per difference goes to standard output, then the count of what
// was compared apart, one line per skipped PPD with its reasons (-v: all of
// them), the number of PPDs skipped for each reason, and last
// "N passed, M failed, K skipped".
//
// Skipped is a PPD that the format cannot hold (one with a loss that the
// compiler reports), and one whose listing would say what PPD syntax itself
// cannot: code outside the JCL section with an odd number of double quotes
// (the listing writes such code as it is between double quotes, and a reader
// ends the value at the last one; code with balanced double quotes comes back
// unchanged and is compared), and a listing line longer than the 255
// characters a PPD reader takes.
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
// Exit status: 0 when nothing differs, 4 when a PPD came back with a
// difference, 1 for bad arguments, 2 when the program or a list cannot be read.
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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/options.h"
#include "ppd/ppd_compile.h"
#include "ppd/ppd_model.h"

extern char** environ;

namespace {

using ppdtool::Model;
using ppdtool::Option;

enum class Outcome { Passed, Failed, Skipped };

struct Apart {
  long codes = 0;       // equal after hexadecimal decoding and CR LF as LF
  long orders = 0;      // order dependency stored as a whole number from 1
  long dimensions = 0;  // page dimension or custom limit stored as a whole number
  long customs = 0;     // "Custom" choice of a custom option, read back as "_Custom"
  void Add(const Apart& o) {
    customs += o.customs;
    codes += o.codes;
    orders += o.orders;
    dimensions += o.dimensions;
  }
};

struct Result {
  Outcome outcome = Outcome::Passed;
  std::vector<std::string> lines;  // differences, or the reasons for a skip
  std::vector<std::string> skipKinds;
  Apart apart;
};

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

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

// The listing's translations as the driver reads them: in code page 850.
void ReadTranslationsAsCp850(Model& listed) {
  for (Option& o : listed.options) {
    o.text = Cp850ToUtf8(o.text);
    for (ppdtool::Choice& ch : o.choices) ch.text = Cp850ToUtf8(ch.text);
  }
}

class Comparison {
 public:
  Comparison(const Model& a, Model& b, Result* r) : orig_(a), list_(b), r_(r) {
    ReadTranslationsAsCp850(b);
    UnrenameCustom(b);
  }

  void Run(bool kestrel) {
    Options();
    Constraints();
    Sizes();
    Fonts();
    Custom();
    Features(kestrel);
  }

 private:
  void Diff(const std::string& s) { r_->lines.push_back(s); }

  // The block keeps the "Custom" choice of a custom option (other than the
  // page size) as a plain entry, since it has no place for the option's
  // parameters; libcups reads a plain choice of that name back as "_Custom".
  void UnrenameCustom(Model& b) {
    for (Option& o : b.options) {
      const int i = FindExact(orig_, o.keyword);
      if (i < 0 || !orig_.options[static_cast<size_t>(i)].customParams) continue;
      for (ppdtool::Choice& ch : o.choices)
        if (ch.keyword == "_Custom") {
          ch.keyword = "Custom";
          ++r_->apart.customs;
        }
      if (o.defchoice == "_Custom") o.defchoice = "Custom";
      for (ppdtool::Constraint& c : b.constraints) {
        if (c.option1 == o.keyword && c.choice1 == "_Custom") c.choice1 = "Custom";
        if (c.option2 == o.keyword && c.choice2 == "_Custom") c.choice2 = "Custom";
      }
    }
  }

  void Text(const std::string& what, const std::string& a, const std::string& b) {
    if (a != b) Diff(what + ": " + Quote(a) + " in the PPD, " + Quote(b) + " in the listing");
  }
  void Code(const std::string& what, const std::string& a, const std::string& b) {
    if (a == b) return;
    if (ppdtool::NormalizeCode(a) == ppdtool::NormalizeCode(b)) {
      ++r_->apart.codes;
      return;
    }
    Text(what, a, b);
  }
  void Whole(const std::string& what, float a, float b, long* apart) {
    const float stored = static_cast<float>(ppdtool::StoredDimension(a));
    if (b == a) return;
    if (b == stored) {
      ++*apart;
      return;
    }
    Diff(what + ": " + Num(a) + " in the PPD, " + Num(b) + " in the listing");
  }
  void Optional(const std::string& what, const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a && !b) return;
    if (!a || !b) {
      Diff(what + ": " + (a ? Quote(*a) : "none") + " in the PPD, " + (b ? Quote(*b) : "none") + " in the listing");
      return;
    }
    Code(what, *a, *b);
  }

  // The order of the options, each side apart: libcups files an option
  // opened with *JCLOpenUI, as the listing opens every JCL option, under a
  // group of its own, whatever group the PPD gave it; so the JCL options
  // keep their order among themselves and the others among theirs.
  void Options() {
    std::vector<std::string> common[2];
    for (const Option& o : orig_.options) {
      const int j = FindExact(list_, o.keyword);
      if (j < 0) {
        Diff("option *" + o.keyword + " is missing from the listing");
        continue;
      }
      common[IsJcl(o)].push_back(o.keyword);
      OneOption(o, list_.options[static_cast<size_t>(j)]);
    }
    std::vector<std::string> listed[2];
    for (const Option& o : list_.options) {
      if (FindExact(orig_, o.keyword) < 0)
        Diff("option *" + o.keyword + " is only in the listing");
      else
        listed[IsJcl(o)].push_back(o.keyword);
    }
    if (listed[0] != common[0] || listed[1] != common[1]) Diff("the options come in another order in the listing");
  }

  static bool IsJcl(const Option& o) { return o.section == static_cast<int>(ppdtool::Section::Jcl); }

  static int FindExact(const Model& m, const std::string& keyword) {
    for (size_t i = 0; i < m.options.size(); ++i)
      if (m.options[i].keyword == keyword) return static_cast<int>(i);
    return -1;
  }

  void OneOption(const Option& a, const Option& b) {
    const std::string name = "*" + a.keyword;
    Text(name + " translation", a.text, b.text);
    if (a.ui != b.ui)
      Diff(name + " UI type: " + std::to_string(a.ui) + " in the PPD, " + std::to_string(b.ui) + " in the listing");
    if (a.section != b.section)
      Diff(name + " section: " + std::to_string(a.section) + " in the PPD, " + std::to_string(b.section) +
           " in the listing");
    if (a.order != b.order) {
      if (b.order == static_cast<float>(ppdtool::StoredOrder(a.order)))
        ++r_->apart.orders;
      else
        Diff(name + " order dependency: " + Num(a.order) + " in the PPD, " + Num(b.order) + " in the listing");
    }
    Text(name + " default", a.defchoice, b.defchoice);
    if (a.choices.size() != b.choices.size())
      Diff(name + ": " + std::to_string(a.choices.size()) + " choices in the PPD, " + std::to_string(b.choices.size()) +
           " in the listing");
    const size_t n = std::min(a.choices.size(), b.choices.size());
    for (size_t k = 0; k < n; ++k) {
      const ppdtool::Choice& x = a.choices[k];
      const ppdtool::Choice& y = b.choices[k];
      const std::string cname = name + " choice " + std::to_string(k);
      if (x.keyword != y.keyword) {
        Text(cname + " keyword", x.keyword, y.keyword);
        continue;
      }
      Text(name + " " + x.keyword + " translation", x.text, y.text);
      Code(name + " " + x.keyword + " code", x.code, y.code);
    }
  }

  // Every constraint as pairs of option and choice, spelled as each model spells them.
  static std::set<std::string> Pairs(const Model& m, std::vector<std::string>* unresolved) {
    std::set<std::string> out;
    for (const ppdtool::Constraint& c : m.constraints) {
      const ppdtool::ResolvedConstraint r = ppdtool::ResolveConstraint(m, c);
      if (!r.problem.empty()) {
        unresolved->push_back(r.problem);
        continue;
      }
      const Option& a = m.options[static_cast<size_t>(r.option1)];
      const Option& b = m.options[static_cast<size_t>(r.option2)];
      for (int x : r.choices1)
        for (int y : r.choices2)
          out.insert("*" + a.keyword + " " + a.choices[static_cast<size_t>(x)].keyword + " *" + b.keyword + " " +
                     b.choices[static_cast<size_t>(y)].keyword);
    }
    return out;
  }

  void Constraints() {
    std::vector<std::string> ua, ub;
    const std::set<std::string> a = Pairs(orig_, &ua), b = Pairs(list_, &ub);
    for (const std::string& s : ub) Diff("a constraint of the listing " + s);
    for (const std::string& p : a)
      if (!b.count(p)) Diff("constraint " + p + " is missing from the listing");
    for (const std::string& p : b)
      if (!a.count(p)) Diff("constraint " + p + " is only in the listing");
  }

  void Sizes() {
    std::map<std::string, const ppdtool::PageSize*> listed;
    for (const ppdtool::PageSize& s : list_.sizes) listed.emplace(s.name, &s);
    std::set<std::string> seen;
    for (const ppdtool::PageSize& s : orig_.sizes) {
      if (!seen.insert(s.name).second) continue;
      auto it = listed.find(s.name);
      if (it == listed.end()) {
        Diff("page size " + s.name + " is missing from the listing");
        continue;
      }
      const ppdtool::PageSize& t = *it->second;
      const std::string name = "page size " + s.name;
      Whole(name + " width", s.width, t.width, &r_->apart.dimensions);
      Whole(name + " length", s.length, t.length, &r_->apart.dimensions);
      Whole(name + " imageable left", s.left, t.left, &r_->apart.dimensions);
      Whole(name + " imageable bottom", s.bottom, t.bottom, &r_->apart.dimensions);
      Whole(name + " imageable right", s.right, t.right, &r_->apart.dimensions);
      Whole(name + " imageable top", s.top, t.top, &r_->apart.dimensions);
    }
    for (const ppdtool::PageSize& s : list_.sizes)
      if (!seen.count(s.name)) Diff("page size " + s.name + " is only in the listing");
  }

  void Fonts() {
    if (orig_.fonts == list_.fonts) return;
    const std::set<std::string> a(orig_.fonts.begin(), orig_.fonts.end()), b(list_.fonts.begin(), list_.fonts.end());
    for (const std::string& f : a)
      if (!b.count(f)) Diff("font " + f + " is missing from the listing");
    for (const std::string& f : b)
      if (!a.count(f)) Diff("font " + f + " is only in the listing");
    if (a == b) Diff("the fonts come in another order in the listing");
  }

  void Custom() {
    if (orig_.variableSizes != list_.variableSizes) {
      Diff(std::string("custom page size: ") + (orig_.variableSizes ? "supported" : "not supported") + " in the PPD, " +
           (list_.variableSizes ? "supported" : "not supported") + " in the listing");
      return;
    }
    if (!orig_.variableSizes) return;
    static const char* const kNames[] = {"minimum width", "minimum height"};
    static const char* const kMax[] = {"maximum width", "maximum height"};
    for (int i = 0; i < 2; ++i) {
      Whole(std::string("custom page size ") + kNames[i], orig_.customMin[i], list_.customMin[i],
            &r_->apart.dimensions);
      Whole(std::string("custom page size ") + kMax[i], orig_.customMax[i], list_.customMax[i], &r_->apart.dimensions);
    }
    Optional("*CustomPageSize True code", orig_.customPageSizeCode, list_.customPageSizeCode);
  }

  void Features(bool kestrel) {
    Optional("*JCLBegin", orig_.jclBegin, list_.jclBegin);
    Optional("*JCLToPSInterpreter", orig_.jclToPs, list_.jclToPs);
    Optional("*JCLEnd", orig_.jclEnd, list_.jclEnd);
    if (orig_.colorDevice != list_.colorDevice) Diff("*ColorDevice differs");
    if (orig_.throughput != list_.throughput)
      Diff("*Throughput: " + std::to_string(orig_.throughput) + " in the PPD, " + std::to_string(list_.throughput) +
           " in the listing");
    Optional("*PCFileName", orig_.pcFileName, list_.pcFileName);
    if (kestrel) {
      const bool a = orig_.ttRasterizer && *orig_.ttRasterizer == "Type42";
      const bool b = list_.ttRasterizer && *list_.ttRasterizer == "Type42";
      if (a != b) Diff("*TTRasterizer Type42 differs");
    }
  }

  const Model& orig_;
  const Model& list_;
  Result* r_;
};

// What PPD syntax itself cannot say, as the listing would have to say it:
// code outside the JCL section is written as it is between double quotes,
// and a reader takes the value up to the last double quote of the line on
// which the quotes balance, so code with an odd number of them cannot come
// back. (JCL code and the JCL strings are written with "<22>" for a double
// quote.)
std::vector<std::string> SyntaxLimits(const Model& m) {
  std::vector<std::string> out;
  auto quoted = [&](const std::string& what, const std::string& text) {
    if (std::count(text.begin(), text.end(), '"') % 2 != 0)
      out.push_back(what + " holds an odd number of double quotes, which a quoted PPD value cannot hold");
  };
  for (const Option& o : m.options) {
    if (o.section == static_cast<int>(ppdtool::Section::Jcl)) continue;
    for (const ppdtool::Choice& ch : o.choices) quoted("the code of *" + o.keyword + " " + ch.keyword, ch.code);
  }
  if (m.customPageSizeCode) quoted("*CustomPageSize True", *m.customPageSizeCode);
  for (const char* keyword : {"Reset", "ExitServer", "Transfer"})
    for (const ppdtool::Attribute& a : m.attributes)
      if (a.name == keyword) quoted("*" + a.name + (a.qualifier.empty() ? "" : " " + a.qualifier), a.value);
  return out;
}

// A PPD reader refuses a line longer than 255 characters. The listing writes
// some texts on one line that the PPD may spread over several (the JCL
// strings, JCL code) or longer than the PPD (hexadecimal substrings for
// control bytes), so its lines are measured as written.
constexpr size_t kPpdLineLimit = 255;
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
  std::string program;
  std::string work;  // temporary folder
  std::string keep;  // folder for the listings, or empty
  bool verbose = false;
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
  const ppdtool::CompiledPrinter printer = ppdtool::CompilePrinter(original, s.profile->layout, false, "PRINTER");
  const std::vector<std::string> limits = SyntaxLimits(original);
  if (!printer.compiled || !limits.empty()) {
    r.outcome = Outcome::Skipped;
    for (const ppdtool::Loss& l : printer.losses) {
      if (std::find(r.skipKinds.begin(), r.skipKinds.end(), l.kind) == r.skipKinds.end()) r.skipKinds.push_back(l.kind);
      r.lines.push_back(l.text);
    }
    if (!limits.empty()) r.skipKinds.push_back("code with an odd number of double quotes");
    r.lines.insert(r.lines.end(), limits.begin(), limits.end());
    return r;
  }
  const std::string stem = s.work + "/" + NumberedName(index);
  const std::string pak = stem + ".pak";
  const std::string listing = s.keep.empty() ? stem + ".ppd" : s.keep + "/" + NumberedName(index) + ".ppd";
  {
    // A scratch file of the run's own folder: checked, not synced.
    const std::vector<uint8_t> bytes = ppdtool::BuildPakFile(*s.profile, {{printer.name, printer.block}});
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
    Comparison(original, listed, &r).Run(s.profile->layout == Layout::Kestrel);
    if (!r.lines.empty()) r.outcome = Outcome::Failed;
  }
  if (s.keep.empty()) std::remove(listing.c_str());
  return r;
}

constexpr const char* kUsage =
    "Usage: paktool roundtrip [OPTION]... PPD...\n"
    "Compile each PPD, write it back with action P of a deliverable and compare the two as libcups reads them.\n"
    "\n"
    "  -l, --layout=NAME   kestrel (the default), plover or bittern\n"
    "      --profile=NAME  the same as --layout\n"
    "      --program=PATH  the deliverable that writes the listing (default: the profile's, beside paktool)\n"
    "  -j, --jobs=N        compare N PPDs at once\n"
    "      --from=LIST     read more PPD paths from LIST, one a line\n"
    "      --keep=DIR      keep the listings in DIR as NNNN.ppd, with DIR/index.txt naming their sources\n"
    "  -v, --verbose       every reason of each skipped PPD\n"
    "      --help          show this help and exit\n"
    "      --version       show the version and exit\n";

// The deliverable of a profile in paktool's own folder.
std::string ProgramBeside(const std::string& name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/') + 1) + name;
}

}  // namespace

int CmdRoundtrip(int argc, char** argv) {
  enum { kOptProgram = 0x200, kOptFrom, kOptKeep };  // past the values ParseOptions keeps
  Settings s;
  std::optional<Layout> layout = Layout::Kestrel;
  std::vector<std::string> inputs;
  unsigned jobs = 1;
  int first = 0;
  std::vector<option> longs = {{"program", required_argument, nullptr, kOptProgram},
                               {"jobs", required_argument, nullptr, 'j'},
                               {"from", required_argument, nullptr, kOptFrom},
                               {"keep", required_argument, nullptr, kOptKeep},
                               {"verbose", no_argument, nullptr, 'v'}};
  for (const option& o : LayoutOptions()) longs.push_back(o);
  const int parsed = ParseOptions(
      argc, argv, "j:vl:", longs, kUsage,
      [&](int c, const char* arg) {
        switch (c) {
          case 'l':
            return LayoutOption("roundtrip", arg, &layout);
          case kOptProgram:
            s.program = arg;
            break;
          case 'j': {
            char* end = nullptr;
            const long n = std::strtol(arg, &end, 10);
            if (end == arg || *end != '\0' || n < 1 || n > 1024)
              return UsageError("roundtrip", "-j takes a number from 1 to 1024, not '" + std::string(arg) + "'");
            jobs = static_cast<unsigned>(n);
            break;
          }
          case kOptFrom: {
            std::ifstream list(arg);
            if (!list) {
              Message(arg, std::string("cannot be read: ") + std::strerror(errno));
              return static_cast<int>(kExitInput);
            }
            for (std::string line; std::getline(list, line);)
              if (!line.empty()) inputs.push_back(line);
            break;
          }
          case kOptKeep:
            s.keep = arg;
            break;
          case 'v':
            s.verbose = true;
            break;
        }
        return 0;
      },
      &first);
  if (parsed >= 0) return parsed;
  inputs.insert(inputs.end(), argv + first, argv + argc);
  s.profile = kAllProfiles[static_cast<int>(*layout)];
  if (inputs.empty()) return UsageError("roundtrip", "no PPD file");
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

  std::vector<Result> results(inputs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < inputs.size();) results[i] = RoundTrip(s, inputs[i], i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < std::min<size_t>(jobs, inputs.size()); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  rmdir(s.work.c_str());

  long passed = 0, failed = 0, skipped = 0;
  Apart apart;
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
