/*
 * Turns a list of PPD files into compiled printers and tells on standard error what became of
 * each. Each file is loaded, checked for content, compiled, and then tested for a name that a
 * search could not find; only a printer that passes all of this is appended to the output. A file
 * that fails does not stop the loop, so one run reports the faults of the whole list. A separate
 * step can afterwards sort the printers by the directory index they carry.
 */
#include "paktool/compile_ppds.h"

#include <algorithm>
#include <set>

#include "format/ascii.h"
#include "paktool/colour.h"
#include "paktool/common.h"
#include "paktool/pak_input.h"
#include "ppd/ppd_compile.h"
#include "ppd/ppd_lines.h"
#include "ppd/ppd_model.h"

namespace {

// The file name without folder and extension: the printer's name when the
// PPD gives none.
std::string BaseName(const std::string& path) {
  if (path == "-") return "stdin";
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A dot in first place starts the name rather than an extension: "a/.ppd" gives ".ppd", while
  // "a/x.1.ppd" gives "x.1".
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string Count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Each cause of loss (ppdtool::Loss::kind) as an account of several says it.
constexpr std::pair<const char*, const char*> kCauses[] = {
    {"constraint on a non-UI option", "constraints name an option that is no UI option"},
    {"constraint on a choice the option lacks", "constraints name a choice that their option lacks"},
    {"constraint on the custom page size", "constraints name the custom page size, which has no entry of its own"},
    {"constraint on an option left out", "constraints name an option that has no UI block"},
    {"constraint on a choice above 31", "constraints name choices past the 32 that a mask holds"},
    {"translation that code page 850 cannot hold", "translations hold a character that code page 850 lacks"},
    {"translation with a control character", "translations hold a control character"},
    {"text that code page 850 cannot hold", "texts hold a character that code page 850 lacks"},
    {"default that names no entry", "defaults name no entry of their UI block"},
    {"value wider than its field", "values are wider than their fields"},
    {"value that is no finite number", "values are no finite number"},
    {"offset past its reach", "items would start past the reach of their offsets"},
    {"keyword past its reach", "keywords would start past the reach of a UI block offset"},
    {"code with an odd number of double quotes", "codes hold an odd number of double quotes"},
    {"code cut at a NUL byte", "codes hold a NUL byte, where libcups cuts them"},
    {"custom option", "options are custom options, whose parameters the block has no field for"},
    {"option defined twice", "options are defined twice"},
    {"option type or section without code", "options have a type or section that the UI block has no code for"},
    {"page size that PageSize does not list", "page sizes are no entry of the PageSize UI block"},
    {"line longer than a PPD reader takes", "values would be lines longer than a PPD reader takes"},
};

std::string CauseOfMany(const std::string& kind, size_t n) {
  // The kind must equal a table entry letter for letter; one that the table lacks is still
  // reported, by its own words after "items:".
  for (const auto& [k, many] : kCauses)
    if (kind == k) return std::to_string(n) + " " + many;
  return std::to_string(n) + " items: " + kind;
}

// The first few keywords that a cause's losses name, each once.
std::string Subjects(const std::vector<const ppdtool::Loss*>& losses) {
  constexpr size_t kNamed = 3;
  std::vector<std::string> named;
  // Losses without a subject add nothing, and repeats are dropped before counting: five different
  // keywords A to E give ": A, B, C and 2 more".
  for (const ppdtool::Loss* l : losses)
    if (!l->subject.empty() && std::find(named.begin(), named.end(), l->subject) == named.end())
      named.push_back(l->subject);
  if (named.empty()) return {};
  std::string out;
  for (size_t i = 0; i < std::min(named.size(), kNamed); ++i) out += (i == 0 ? "" : ", ") + named[i];
  if (named.size() > kNamed) out += " and " + std::to_string(named.size() - kNamed) + " more";
  return ": " + out;
}

// One item of an account, on the PPD line that gives it where that is known.
void Item(const std::string& path, const ppdtool::PpdLines& lines, const ppdtool::Loss& l, const char* word,
          const CompileSettings& settings) {
  const int line = lines.LineOf(l.place);
  // A line number of 0 or less means that the place is not known, and the message then names the
  // file alone.
  Message(line > 0 ? path + ":" + std::to_string(line) : path,
          SeverityWord(word, settings.color) + " " + ppdtool::LossText(l, settings.lossy));
}

// The losses of one PPD: each cause in one line with its count and the
// first keywords it names (a cause of one item gives the item), or with
// verbose every item in the PPD's order.
void LossItems(const std::string& path, const ppdtool::CompiledPrinter& p, const CompileSettings& settings) {
  // The same losses are errors when they kept the printer from being compiled, and mere omissions
  // when it was compiled without them.
  const char* word = p.compiled ? "left out:" : "error:";
  const ppdtool::PpdLines lines = ppdtool::ReadPpdLines(path);
  if (settings.verbose) {
    for (const ppdtool::Loss& l : p.losses) Item(path, lines, l, word, settings);
    return;
  }
  // A vector rather than a map, so that causes come out in the order in which the PPD first meets
  // them. The pointers lead into p.losses, which must not change while they are in use.
  std::vector<std::pair<std::string, std::vector<const ppdtool::Loss*>>> causes;
  for (const ppdtool::Loss& l : p.losses) {
    auto it = std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return c.first == l.kind; });
    if (it == causes.end()) it = causes.insert(causes.end(), {l.kind, {}});
    it->second.push_back(&l);
  }
  bool grouped = false;
  for (const auto& [kind, losses] : causes) {
    if (losses.size() == 1) {
      Item(path, lines, *losses.front(), word, settings);
      continue;
    }
    Message(path, SeverityWord(word, settings.color) + " " + CauseOfMany(kind, losses.size()) + Subjects(losses));
    grouped = true;
  }
  // The hint is given only when some items were folded into one line, and only for a command that
  // has such an option to name.
  if (grouped && settings.verboseOption != nullptr)
    Message(path, std::string(settings.verboseOption) + " lists every item with its line");
}

// The account of one compiled PPD: its verdict line, then its items.
void Account(const std::string& path, const ppdtool::CompiledPrinter& p, const CompileSettings& settings) {
  if (!p.compiled)
    Message(path, "refused: " + Count(p.losses.size(), "thing", "things") + " the format cannot hold");
  else if (!p.losses.empty())
    Message(path, Count(p.losses.size(), "thing", "things") + " left out");
  else if (!settings.quiet && !p.notes.empty())
    Message(path, Count(p.notes.size(), "note", "notes"));
  // quiet silences notes but not losses: what was refused or left out is told in any case.
  if (!p.losses.empty()) LossItems(path, p, settings);
  if (!settings.quiet)
    for (const std::string& n : p.notes) Message(path, SeverityWord("note:", settings.color) + " " + n);
}

}  // namespace

int CompilePpds(const std::vector<std::string>& paths, const CompileSettings& settings,
                const std::vector<std::string>& taken, std::vector<CompiledPpd>* out, CompileStop* stop) {
  int status = kExitOk;
  *stop = CompileStop{};
  // Keeps the status of the first failure: an unreadable file followed by a refused one ends with
  // kExitInput, though both are reported.
  auto fail = [&](int s) {
    if (status == kExitOk) status = s;
  };
  // Starts with the names already taken and grows with each printer accepted, so one test finds
  // clashes with both the caller's names and earlier PPDs of this run.
  std::vector<std::string> names = taken;
  for (const std::string& path : paths) {
    ppdtool::Model model;
    std::string error;
    ppdtool::LoadFailure failure = ppdtool::LoadFailure::None;
    if (!ppdtool::LoadPpd(path, &model, &error, &failure)) {
      if (failure == ppdtool::LoadFailure::Unreadable) {
        Message(path, "cannot be read: " + error);
        fail(kExitInput);
      } else {
        Message(path, "is not a PPD file: " + error);
        fail(kExitFormat);
      }
      continue;
    }
    if (!ppdtool::HasPpdContent(model)) {
      Message(path, "is not a PPD file: it holds nothing but the *PPD-Adobe line");
      fail(kExitFormat);
      continue;
    }
    // The base name is handed over as the printer's name for a PPD that gives none, so two such
    // files of the same name in different folders can clash below.
    ppdtool::CompiledPrinter p = ppdtool::CompilePrinter(model, settings.layout, settings.lossy, BaseName(path));
    // A second printer of a name is one the lookup never finds: it stops
    // the run, or for compile with --lossy is left out. It is the PPD's
    // verdict, and its account is not given.
    const auto other = p.compiled ? std::find_if(names.begin(), names.end(),
                                                 [&](const std::string& n) { return SameName(n, p.name); })
                                  : names.end();
    // A name of the form #N is never looked up as a name: a PRINTER
    // operand of that form is the index of a printer.
    if (uint64_t index = 0; p.compiled && PrinterIndexForm(p.name, &index)) {
      // This comes before the test for taken names and does not look at settings.lossy: such a
      // name fails the run even where a taken one would be left out.
      Message(path, "refused: the printer name " + QuotedName(p.name) + " would be read as a printer's index");
      fail(kExitRefused);
      continue;
    }
    if (other != names.end()) {
      const bool leaveOut = settings.lossy && settings.lossyLeavesOutTakenNames;
      Message(path, std::string(leaveOut ? "left out: " : "refused: ") + "the printer name " +
                        QuotedName(p.name) + " is already taken by " + QuotedName(*other) +
                        "; a search by name would find only the first");
      // A printer left out here changes neither the status nor the counts in *stop, so the run can
      // still end with kExitOk.
      if (!leaveOut) {
        stop->nameTaken = true;
        ++stop->namesTaken;
        fail(kExitRefused);
      }
      continue;
    }
    Account(path, p, settings);
    // Leaving before the name is recorded means that a refused PPD does not take its name from a
    // later one that compiles.
    if (!p.compiled) {
      stop->loss = true;
      ++stop->refused;
      fail(kExitRefused);
      continue;
    }
    // Counts printers, not losses: one printer with five things left out adds 1.
    if (!p.losses.empty()) ++stop->leftOut;
    // The name must be copied before the next line moves p away.
    names.push_back(p.name);
    out->push_back(CompiledPpd{path, std::move(p)});
  }
  return status;
}

void PutInDirectoryOrder(std::vector<CompiledPpd>* printers) {
  std::set<int64_t> seen;
  // One missing or repeated index returns before anything has moved. Gaps are no obstacle: 7, 0, 3
  // becomes 0, 3, 7. Past this loop every printer has an index, which the comparison below relies
  // on when it dereferences them.
  for (const CompiledPpd& c : *printers)
    if (!c.printer.directoryIndex || !seen.insert(*c.printer.directoryIndex).second) return;
  std::stable_sort(printers->begin(), printers->end(), [](const CompiledPpd& a, const CompiledPpd& b) {
    return *a.printer.directoryIndex < *b.printer.directoryIndex;
  });
}
