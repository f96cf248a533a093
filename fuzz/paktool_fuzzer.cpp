// The bytes are a whole PAK file, opened as paktool opens a file and run
// through what one of its reading commands does with it (the input's
// length picks which): check's findings (each inside the file) and lines,
// info's listing, json's document, dump's tables in every form, the
// annotated and coloured tables of the whole file and of one printer,
// diff's comparison of a printer with the next, or extract's file names
// and listings (as --encoding ISOLatin1 makes them); of a file of many
// printers json, diff and extract take a few. The layout is the one
// the file tells or one forced. The file is held in memory (as standard
// input that is no regular file), or is a file in memory read at positions
// as any file is, or such a file cut short after its directory was read (a
// file that shrinks while it is read). Everything goes to /dev/null; no
// file is written but the file in memory. fuzz/run.sh runs it with a
// memory limit, so that a command whose memory grows out of proportion to
// its input is a finding.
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
#include "paktool/annotated_dump.h"
#include "paktool/extract_names.h"
#include "paktool/ppd_extract.h"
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

// The work of the reading commands, one of which each input runs: running
// every command on every input made each run as slow as the slowest, and
// the fuzzer could never reach the large inputs that amplify.
enum class Work { kCheck, kInfo, kJson, kDumps, kAnnotated, kDiff, kExtract, kCount };

void Check(const PakInput& in) {
  const std::vector<Finding> findings = CheckPak(in);
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    // Every finding names a byte of the file, and follows only from one before it.
    if (f.offset >= in.fileSize || f.cause >= static_cast<int32_t>(i) || f.cause < -1) std::abort();
    PrintFinding(Null(), in.path, f);
  }
}

void Extract(const PakInput& in, const std::vector<size_t>& some) {
  std::vector<const PakInputPrinter*> chosen;
  for (size_t i : some) chosen.push_back(&in.printers[i]);
  const std::vector<std::string> names = ExtractFileNames(in, chosen);
  if (names.size() != chosen.size()) std::abort();
  const BuildProfile& profile = *kAllProfiles[static_cast<int>(*in.layout)];
  for (const PakInputPrinter* p : chosen) {
    const PakBlock block = LoadBlock(in, *p);
    size_t lost = 0;
    const std::string latin1 = Cp850ToLatin1(PpdListing(block.bytes, profile), &lost);
    std::fwrite(latin1.data(), 1, latin1.size(), Null());
    // The PPD that extract writes reads the block on its own as well.
    const std::string extracted = ExtractPpd(block.bytes, profile, p->name);
    std::fwrite(extracted.data(), 1, extracted.size(), Null());
  }
}

// The printers a command that works printer by printer is given: all of a
// small file; of a large one the first three and the last, so that an input
// of hundreds of printers costs a few printers' work but its directory's
// (which is what a damaged count or directory amplifies).
std::vector<size_t> Some(const PakInput& in) {
  const size_t n = in.printers.size();
  std::vector<size_t> some(std::min<size_t>(n, 4));
  std::iota(some.begin(), some.end(), size_t{0});
  if (n > 4) some.back() = n - 1;
  return some;
}

// What one reading command does with one opened file.
void Read(const PakInput& in, Work work) {
  const std::vector<size_t> some = Some(in);
  switch (work) {
    case Work::kCheck: Check(in); return;
    case Work::kInfo: ShowInfo(in); return;
    case Work::kJson: WriteJson(in, some); return;
    case Work::kDumps:
      DumpPart(Null(), in, 0, in.fileSize, "table");
      DumpPart(Null(), in, in.fileSize / 3, in.fileSize - in.fileSize / 3, "hex");
      for (size_t i : some) DumpPart(Null(), in, in.printers[i].ulDataOffset, in.printers[i].heldSize, "raw");
      return;
    case Work::kAnnotated: {
      // The whole file, or the part of the last printer, as dump --annotate
      // --color does. The whole file only up to 128 KiB: the annotated table
      // costs some 30 times the plain one, and of a file read in the wrong
      // layout (a finding in every record) the sanitizers make a 512 KiB
      // file take 80 seconds of processor time; one printer's part of a
      // large file keeps the map of one block in reach.
      if (in.printers.empty() || (in.fileSize <= (128u << 10) && in.fileSize / 2 % 2 == 0)) {
        DumpTableAnnotated(Null(), in, 0, in.fileSize, CheckPak(in), true, true);
        return;
      }
      const PakInputPrinter& p = in.printers.back();
      std::vector<bool> one(in.printers.size(), false);
      one.back() = true;
      DumpTableAnnotated(Null(), in, p.ulDataOffset, p.heldSize, CheckPak(in, one), true, true);
      return;
    }
    case Work::kDiff:
      if (!in.layout) return;  // diff refuses such a file
      for (size_t i : some) {
        const size_t next = (i + 1) % in.printers.size();
        for (const Difference& d : DiffPrinters({in, i}, {in, next}, {.bytes = true}))
          std::fprintf(Null(), "%s: %s -> %s\n", d.path.c_str(), ShowValue(d.old).c_str(), ShowValue(d.now).c_str());
        // diff --ppd: the unified diff of the two printers' listings.
        const BuildProfile& profile = *kAllProfiles[static_cast<int>(*in.layout)];
        const std::string unified = UnifiedDiff("a", "b", PpdListing(LoadBlock(in, in.printers[i]).bytes, profile),
                                                PpdListing(LoadBlock(in, in.printers[next]).bytes, profile));
        std::fwrite(unified.data(), 1, unified.size(), Null());
      }
      return;
    case Work::kExtract:
      if (in.layout) Extract(in, some);  // extract refuses a file without one
      return;
    case Work::kCount: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // info and json print on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The layout the file tells, or one forced as --layout does: which, the
  // file's length picks (one reading per input keeps the runs fast; the
  // mutations vary the length all the time). The layout is told for one
  // length in eight: telling it reads every block of an IBM DDPAK V1.0 file
  // twice, which would be most of the time on files of many printers.
  const size_t pick = size % 8;
  const std::optional<Layout> layout =
      pick == 0 ? std::nullopt : std::optional<Layout>(kAllProfiles[pick % 3]->layout);
  // The command, by the length too (the first bytes are the signature,
  // which a file must keep to be read at all).
  const Work work = static_cast<Work>(size / 24 % static_cast<size_t>(Work::kCount));
  PakInput in;
  // How the file is read, picked by the length as well.
  switch (size / 8 % 3) {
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
      if (size / 8 % 3 == 2 && ftruncate(in.source->fd(), static_cast<off_t>(size / 2)) != 0) std::abort();
      break;
    }
  }
  Read(in, work);
  return 0;
}
