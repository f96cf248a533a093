#include "paktool/compile_ppds.h"

#include "paktool/common.h"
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
    for (const ppdtool::Loss& s : p.losses) Message(path, (settings.lossy ? "left out: " : "") + s.text);
    if (!settings.quiet)
      for (const std::string& s : p.notes) Message(path, "note: " + s);
    if (!p.compiled) {
      stop->loss = true;
      fail(kExitRefused);
      continue;
    }
    // A second printer of a name is one the lookup never finds: it stops
    // the run, or for compile with --lossy is left out.
    const bool leaveOut = settings.lossy && settings.lossyLeavesOutTakenNames;
    bool clash = false;
    for (const std::string& other : names)
      if (SameName(other, p.name)) {
        Message(path, (leaveOut ? "left out: the printer name \"" : "the printer name \"") + p.name +
                          "\" is already taken by \"" + other + "\"; a search by name would find only the first");
        clash = true;
        break;
      }
    if (clash) {
      if (!leaveOut) {
        stop->nameTaken = true;
        fail(kExitRefused);
      }
      continue;
    }
    names.push_back(p.name);
    out->push_back(CompiledPpd{path, p.name, std::move(p.block)});
  }
  return status;
}
