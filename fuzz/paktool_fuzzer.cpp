// The bytes are a whole PAK file, opened as paktool opens a file and run
// through what its reading commands do with it: with the layout the file
// tells or one forced, check's findings (each inside the file) and lines,
// info's listing, json's document, diff's comparison of each printer with the
// next, extract's file names and listings (also as --encoding ISOLatin1
// makes them) and dump's tables (also annotated and coloured from the
// file's map, as html draws it). The file is held in memory (as standard
// input that is no regular file), or is a file in memory read at positions
// as any file is, or such a file cut short after its directory was read (a
// file that shrinks while it is read). Everything goes to /dev/null; no
// file is written but the file in memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "inspector/dump.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/dump_annotate.h"
#include "paktool/extract_names.h"
#include "paktool/finding_line.h"
#include "paktool/findings.h"
#include "paktool/info_table.h"
#include "paktool/json_writer.h"
#include "paktool/pak_diff.h"
#include "paktool/pak_input.h"
#include "paktool/part_dump.h"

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
  const std::vector<Finding> findings = CheckPak(in);
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    // Every finding names a byte of the file, and follows only from one before it.
    if (f.offset >= in.fileSize || f.cause >= static_cast<int32_t>(i) || f.cause < -1) std::abort();
    PrintFinding(Null(), in.path, f);
  }
  ShowInfo(in);
  std::vector<size_t> all(in.printers.size());
  std::iota(all.begin(), all.end(), size_t{0});
  WriteJson(in, all);
  DumpPart(Null(), in, 0, in.fileSize, "table");
  DumpPart(Null(), in, in.fileSize / 3, in.fileSize - in.fileSize / 3, "hex");
  DumpTableAnnotated(Null(), in, 0, in.fileSize, true, true);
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
    const PakBlock block = LoadBlock(in, *p);
    size_t lost = 0;
    const std::string latin1 = Cp850ToLatin1(PpdListing(block.bytes, profile), &lost);
    std::fwrite(latin1.data(), 1, latin1.size(), Null());
    DumpPart(Null(), in, p->ulDataOffset, p->heldSize, "table");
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
  const std::optional<Layout> layout = layouts[size % 4];
  PakInput in;
  // How the file is read, picked by the length as well.
  switch (size / 4 % 3) {
    case 0: {
      FileBytes bytes;
      if (!bytes.Assign(data, size)) std::abort();
      if (PakInputFromBytes("fuzz.pak", std::move(bytes), layout, &in) != kExitOk) return 0;
      break;
    }
    default: {
      const int fd = memfd_create("fuzz.pak", MFD_CLOEXEC);
      if (fd < 0 || (size != 0 && write(fd, data, size) != static_cast<ssize_t>(size))) std::abort();
      if (PakInputFromDescriptor("fuzz.pak", fd, layout, &in) != kExitOk) return 0;
      // The file shrinks after its directory (and, for IBM DDPAK V1.0, its
      // blocks for the layout) was read.
      if (size / 4 % 3 == 2 && ftruncate(in.source->fd(), static_cast<off_t>(size / 2)) != 0) std::abort();
      break;
    }
  }
  Read(in);
  return 0;
}
