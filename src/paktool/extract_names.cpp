/*
 * Chooses the names of the files that extract writes, and makes a block's PPD listing as a string.
 * A PC file name is read from the block, several blocks at a time, and kept only where it is
 * plain; names are then compared with ASCII case folded. Printers that share a PC file name all
 * lose it and are named by their printer name instead, and a name that still clashes gets a
 * number.
 */
#include "paktool/extract_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "format/ascii.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "inspector/views.h"
#include "paktool/parallel.h"

namespace {

bool PlainChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// A plain file name: letters, digits, '.', '-', '_', not starting with '.'
// or '-', at most 64 bytes.
bool PlainFileName(std::string_view s) {
  if (s.empty() || s.size() > 64 || s[0] == '.' || s[0] == '-') return false;
  for (char c : s)
    if (!PlainChar(c)) return false;
  return true;
}

// A run of characters outside the plain set becomes one '_', and what a plain name may not start
// with is stripped: "Laser (A4)" gives "Laser_A4.ppd".
std::string SafeName(std::string_view printer) {
  std::string s;
  for (char c : printer) {
    const char k = PlainChar(c) ? c : '_';
    if (k == '_' && !s.empty() && s.back() == '_') continue;
    s += k;
  }
  while (!s.empty() && (s[0] == '.' || s[0] == '-' || s[0] == '_')) s.erase(0, 1);
  while (!s.empty() && s.back() == '_') s.pop_back();
  if (s.empty()) s = "printer";
  return s + ".ppd";
}

}  // namespace

std::string PpdListing(ByteSpan block, const BuildProfile& profile) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* mem = open_memstream(&buf, &len);
  if (mem == nullptr) return std::string();
  WritePpdListing(mem, block, profile);
  // Closing the stream brings buf and len up to date, so the string is made only after it.
  std::fclose(mem);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

namespace {

// The PC file name of each printer where it is a plain file name, else "".
std::vector<std::string> PlainPcFileNames(const PakInput& in, const std::vector<const PakInputPrinter*>& chosen) {
  std::vector<std::string> pcNames(chosen.size());
  // Each block is read for its name on one of the cores.
  ParallelFor(chosen.size(), [&](size_t i) {
    const PakBlock block = LoadBlock(in, *chosen[i]);
    // Each call writes only its own element of a vector sized beforehand, so no lock is needed.
    pcNames[i] = PlainPcFileName(UnpackDescriptor(block.bytes, *in.layout));
  });
  return pcNames;
}

}  // namespace

std::string PlainPcFileName(const UnpackedDescriptor& ud) {
  std::string name;
  if (const std::optional<int16_t> pc = DesStringOffset(ud.des, DesField::ofsPCFileName))
    name = std::string(PlainText(ud.infoSegment, *pc));
  if (!PlainFileName(name)) name.clear();
  return name;
}

std::vector<std::vector<size_t>> SharedPcFileNames(const PakInput& in) {
  std::vector<const PakInputPrinter*> all;
  for (const PakInputPrinter& p : in.printers) all.push_back(&p);
  return SharedPcFileNames(PlainPcFileNames(in, all));
}

std::vector<std::vector<size_t>> SharedPcFileNames(const std::vector<std::string>& pcNames) {
  std::map<std::string, size_t> group;  // folded name -> its place in shared
  std::vector<std::vector<size_t>> shared;
  for (size_t i = 0; i < pcNames.size(); ++i) {
    if (pcNames[i].empty()) continue;
    // The place is stored only when the name is new; a known name keeps its first group.
    auto [it, fresh] = group.emplace(AsciiFolded(pcNames[i]), shared.size());
    if (fresh) shared.emplace_back();
    shared[it->second].push_back(i);
  }
  shared.erase(std::remove_if(shared.begin(), shared.end(), [](const std::vector<size_t>& g) { return g.size() < 2; }),
               shared.end());
  return shared;
}

// Names: the PC file name where it is plain and no other printer of the
// run has it (case folded, for hosts that fold it too).
std::vector<std::string> ExtractFileNames(const PakInput& in, const std::vector<const PakInputPrinter*>& chosen) {
  const std::vector<std::string> pcNames = PlainPcFileNames(in, chosen);
  std::map<std::string, int> pcCount;
  for (const std::string& pc : pcNames)
    if (!pc.empty()) ++pcCount[AsciiFolded(pc)];
  std::set<std::string> taken;
  std::vector<std::string> names(chosen.size());
  for (size_t i = 0; i < chosen.size(); ++i) {
    std::string name = !pcNames[i].empty() && pcCount[AsciiFolded(pcNames[i])] == 1 ? pcNames[i] : SafeName(chosen[i]->name);
    if (taken.count(AsciiFolded(name)) != 0) {
      // A clash can still come from two equal printer names, or from one that equals another
      // printer's PC file name. The number goes before the extension: a second "Laser_A4.ppd"
      // becomes "Laser_A4-2.ppd".
      const std::string stem = name.size() > 4 && AsciiFoldEqual(std::string_view(name).substr(name.size() - 4), ".ppd") ? name.substr(0, name.size() - 4) : name;
      for (int k = 2;; ++k) {
        name = stem + "-" + std::to_string(k) + ".ppd";
        if (taken.count(AsciiFolded(name)) == 0) break;
      }
    }
    taken.insert(AsciiFolded(name));
    names[i] = name;
  }
  return names;
}
