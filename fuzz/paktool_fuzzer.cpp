// The bytes are a whole PAK file, opened as paktool opens a file and run
// through what its reading commands do with it: with the layout the file
// tells or one forced, check's findings and lines, info's
// listing, json's document, diff's comparison of each printer with the
// next, extract's file names and listings (also as --encoding ISOLatin1
// makes them) and dump's tables. Everything goes to
// /dev/null; no file is written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "inspector/dump.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"
#include "paktool/pak_diff.h"
#include "paktool/pak_input.h"
#include "paktool/reading.h"

namespace {

FILE* Null() {
  static FILE* out = [] {
    FILE* f = std::fopen("/dev/null", "w");
    if (f == nullptr) std::abort();
    return f;
  }();
  return out;
}

// What the reading commands do with one opened file.
void Read(const PakInput& in) {
  for (const Finding& f : CheckPak(in)) PrintFinding(Null(), in.path, f);
  ShowInfo(in);
  std::vector<size_t> all(in.printers.size());
  std::iota(all.begin(), all.end(), size_t{0});
  WriteJson(in, all);
  DumpTable(Null(), in.FileSpan(), 0);
  if (!in.layout) return;  // diff and extract refuse such a file
  for (size_t i = 0; i < in.printers.size(); ++i)
    for (const Difference& d : DiffPrinters({in, i}, {in, (i + 1) % in.printers.size()}, {.bytes = true}))
      std::fprintf(Null(), "%s: %s -> %s\n", d.path.c_str(), ShowValue(d.old).c_str(), ShowValue(d.now).c_str());
  std::vector<const PakInputPrinter*> chosen;
  for (const PakInputPrinter& p : in.printers) chosen.push_back(&p);
  const std::vector<std::string> names = ExtractFileNames(in, chosen);
  if (names.size() != chosen.size()) std::abort();
  const BuildProfile& profile = *kAllProfiles[static_cast<int>(*in.layout)];
  for (const PakInputPrinter* p : chosen) {
    size_t lost = 0;
    const std::string latin1 = Cp850ToLatin1(PpdListing(*p, profile), &lost);
    std::fwrite(latin1.data(), 1, latin1.size(), Null());
    DumpTable(Null(), p->block, p->ulDataOffset);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // info and json print on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The layout the file tells, or one forced as --layout does: which of the
  // four, the file's length picks (one reading per input keeps the runs
  // fast; the mutations vary the length all the time).
  const std::optional<Layout> layouts[] = {std::nullopt, Layout::Kestrel, Layout::Plover, Layout::Bittern};
  FileBytes bytes;
  if (!bytes.Assign(data, size)) std::abort();
  PakInput in;
  if (PakInputFromBytes("fuzz.pak", std::move(bytes), layouts[size % 4], &in) != kExitOk) return 0;
  Read(in);
  return 0;
}
