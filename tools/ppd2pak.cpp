// ppd2pak: compiles PPD files into one PAK file, one printer per PPD.
//
//   ppd2pak [--profile kestrel|plover|bittern] [--lossy] [-q] -o OUT.pak PPD...
//
// Every loss (what the device data cannot hold) is written to standard error
// with the PPD it comes from. Without --lossy a loss stops the compilation:
// nothing is written and the exit status is 1. With --lossy the item is left
// out and the PAK file is written. Notes (numbers stored rounded, items that
// the profile has no field for) never stop it; -q leaves them out.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ppd_compile.h"
#include "ppd_model.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ppd2pak [--profile kestrel|plover|bittern] [--lossy] [-q] -o OUT.pak PPD...\n");
  return 2;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
  std::string profileName = "kestrel", output;
  bool lossy = false, quiet = false;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--profile" && i + 1 < argc)
      profileName = argv[++i];
    else if (a.rfind("--profile=", 0) == 0)
      profileName = a.substr(10);
    else if (a == "--lossy")
      lossy = true;
    else if (a == "-q")
      quiet = true;
    else if (a == "-o" && i + 1 < argc)
      output = argv[++i];
    else if (a == "-h" || a == "--help")
      return Usage();
    else if (!a.empty() && a[0] == '-')
      return Usage();
    else
      inputs.push_back(a);
  }
  const BuildProfile* profile = ppdtool::ProfileByName(profileName);
  if (profile == nullptr || output.empty() || inputs.empty()) return Usage();

  std::vector<ppdtool::PakPrinter> printers;
  bool failed = false;
  for (const std::string& path : inputs) {
    ppdtool::Model model;
    std::string error;
    if (!ppdtool::LoadPpd(path, &model, &error)) {
      std::fprintf(stderr, "ppd2pak: %s: cannot be read: %s\n", path.c_str(), error.c_str());
      failed = true;
      continue;
    }
    ppdtool::CompiledPrinter p = ppdtool::CompilePrinter(model, profile->layout, lossy, BaseName(path));
    for (const ppdtool::PakPrinter& other : printers)
      if (AsciiFoldEqual(other.name, p.name)) {
        p.losses.push_back(
            {"printer name used twice",
             "the printer name \"" + p.name + "\" is already in this PAK file; a search by name finds only the first"});
        if (!lossy) p.compiled = false;
        break;
      }
    for (const ppdtool::Loss& s : p.losses)
      std::fprintf(stderr, "ppd2pak: %s: %s%s\n", path.c_str(), lossy ? "left out: " : "", s.text.c_str());
    if (!quiet)
      for (const std::string& s : p.notes) std::fprintf(stderr, "ppd2pak: %s: note: %s\n", path.c_str(), s.c_str());
    if (!p.compiled) {
      failed = true;
      continue;
    }
    printers.push_back(ppdtool::PakPrinter{p.name, std::move(p.block)});
  }
  if (printers.size() > 32767) {
    std::fprintf(stderr, "ppd2pak: %zu printers are more than a PAK directory counts (32767)\n", printers.size());
    return 1;
  }
  if (failed && !lossy) {
    std::fprintf(stderr, "ppd2pak: %s not written (--lossy leaves out what does not fit)\n", output.c_str());
    return 1;
  }
  if (printers.empty()) {
    std::fprintf(stderr, "ppd2pak: no printer to write\n");
    return 1;
  }
  const std::vector<uint8_t> bytes = ppdtool::BuildPakFile(*profile, printers);
  std::ofstream f(output, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) {
    std::fprintf(stderr, "ppd2pak: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
