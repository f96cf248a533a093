#include "paktool/compile_ppds.h"

#include <algorithm>

#include "format/ascii.h"
#include "paktool/common.h"
#include "paktool/pak_input.h"
#include "ppd/ppd_compile.h"
#include "ppd/ppd_model.h"

namespace {

// The file name without folder and extension: the printer's name when the
// PPD gives none.
std::string BaseName(const std::string& path) {
  if (path == "-") return "stdin";
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string Count(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// The account of one compiled PPD: its verdict line, then its items.
void Account(const std::string& path, const ppdtool::CompiledPrinter& p, const CompileSettings& settings) {
  std::vector<std::string> items;
  if (!p.compiled) {
    Message(path, "refused: " + Count(p.losses.size(), "thing", "things") + " the format cannot hold, the first: " +
                      p.losses.front().text);
    for (size_t i = 1; i < p.losses.size(); ++i) items.push_back("error: " + p.losses[i].text);
  } else if (!p.losses.empty()) {
    Message(path, Count(p.losses.size(), "thing", "things") + " left out");
    for (const ppdtool::Loss& l : p.losses) items.push_back("left out: " + l.text);
  }
  if (!settings.quiet) {
    if (p.losses.empty() && !p.notes.empty()) Message(path, Count(p.notes.size(), "note", "notes"));
    for (const std::string& n : p.notes) items.push_back("note: " + n);
  }
  constexpr size_t kShown = 5;
  const size_t shown = settings.verbose ? items.size() : std::min(items.size(), kShown);
  for (size_t i = 0; i < shown; ++i) Message(path, items[i]);
  if (shown < items.size())
    Message(path, std::to_string(items.size() - shown) + " more" +
                      (settings.verboseOption != nullptr
                           ? std::string(" (") + settings.verboseOption + " shows every one)"
                           : std::string()));
}

}  // namespace

int CompilePpds(const std::vector<std::string>& paths, const CompileSettings& settings,
                const std::vector<std::string>& taken, std::vector<CompiledPpd>* out, CompileStop* stop) {
  int status = kExitOk;
  *stop = CompileStop{};
  auto fail = [&](int s) {
    if (status == kExitOk) status = s;
  };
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
    ppdtool::CompiledPrinter p = ppdtool::CompilePrinter(model, settings.layout, settings.lossy, BaseName(path));
    // A second printer of a name is one the lookup never finds: it stops
    // the run, or for compile with --lossy is left out. It is the PPD's
    // verdict, and its account is not given.
    const auto other = p.compiled ? std::find_if(names.begin(), names.end(),
                                                 [&](const std::string& n) { return SameName(n, p.name); })
                                  : names.end();
    if (other != names.end()) {
      const bool leaveOut = settings.lossy && settings.lossyLeavesOutTakenNames;
      Message(path, std::string(leaveOut ? "left out: " : "refused: ") + "the printer name " +
                        QuotedName(p.name) + " is already taken by " + QuotedName(*other) +
                        "; a search by name would find only the first");
      if (!leaveOut) {
        stop->nameTaken = true;
        ++stop->namesTaken;
        fail(kExitRefused);
      }
      continue;
    }
    Account(path, p, settings);
    if (!p.compiled) {
      stop->loss = true;
      ++stop->refused;
      fail(kExitRefused);
      continue;
    }
    if (!p.losses.empty()) ++stop->leftOut;
    names.push_back(p.name);
    out->push_back(CompiledPpd{path, std::move(p)});
  }
  return status;
}
