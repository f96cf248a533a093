// Damaged files through the reading commands: info, json and dump write their
// whole output and end with status 4 when check finds errors in what they
// read; every finding names a byte inside the file, the one json gives the
// record or field it speaks of.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
using nlohmann::json;
using testkit::BlockBuilder;
using testkit::PakSpec;
using testkit::PrinterSpec;

namespace {

constexpr uint32_t kHeader = 52, kEntry = 56;

std::string Hex(uint64_t v) {
  char s[32];
  std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
  return s;
}

Bytes Sound() { return SoundBlock(Layout::Kestrel).Build(); }

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// "Alpha" sound; "Beta" with a block that runs 100 bytes past the end of
// the file (one error, in Beta's directory record).
Bytes AlphaSoundBetaCut() {
  PakSpec spec;
  spec.printers.push_back(PrinterSpec{"Alpha", Sound()});
  spec.printers.push_back(PrinterSpec{"Beta", Sound(), 0, std::nullopt, static_cast<uint32_t>(Sound().size() + 100)});
  return testkit::BuildPak(spec);
}

const std::string kOneError = "damaged (1 error); 'paktool check' lists them\n";

struct Reading {
  std::string name;
  std::vector<std::string> args;  // FILE stands for the file's path
  int status;
  std::string err;  // after "paktool: FILE: ", line by line; empty: nothing
};
void PrintTo(const Reading& r, std::ostream* os) { *os << r.name; }

class ReadingDamaged : public testing::TestWithParam<Reading> {};

TEST_P(ReadingDamaged, EndsWithTheStatusOfWhatWasRead) {
  const Reading& c = GetParam();
  const Bytes bytes = AlphaSoundBetaCut();
  testkit::TempFile f(bytes);
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a == "FILE" ? f.path() : a);
  const testkit::RunResult r = RunPaktool(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  std::string err;
  for (size_t at = 0; at < c.err.size();) {
    const size_t nl = c.err.find('\n', at);
    err += "paktool: " + f.path() + ": " + c.err.substr(at, nl + 1 - at);
    at = nl + 1;
  }
  EXPECT_EQ(r.err, err);
  EXPECT_FALSE(r.out.empty());
}

const uint32_t kBetaAt = kHeader + 2 * kEntry + static_cast<uint32_t>(Sound().size());

INSTANTIATE_TEST_SUITE_P(
    Commands, ReadingDamaged,
    testing::Values(Reading{"Info", {"info", "FILE"}, 4, kOneError},
                    Reading{"JsonOfTheWholeFile", {"json", "FILE"}, 4, kOneError},
                    Reading{"JsonOfTheSoundPrinter", {"json", "FILE", "Alpha"}, 0, ""},
                    Reading{"JsonOfTheDamagedPrinter", {"json", "FILE", "Beta"}, 4, kOneError},
                    Reading{"DumpOfTheWholeFile", {"dump", "FILE"}, 4, kOneError},
                    Reading{"DumpOfTheHeader", {"dump", "--header", "FILE"}, 0, ""},
                    Reading{"DumpOfTheDirectory", {"dump", "--directory", "FILE"}, 4, kOneError},
                    Reading{"DumpOfTheSoundPrinter", {"dump", "-p", "Alpha", "FILE"}, 0, ""},
                    Reading{"DumpOfAPartTheFileHoldsInPart",
                            {"dump", "-p", "Beta", "FILE"},
                            4,
                            "the file ends at " + std::to_string(kBetaAt + Sound().size()) + "; " +
                                std::to_string(Sound().size()) + " of " + std::to_string(Sound().size() + 100) +
                                " bytes are dumped\n" + kOneError}),
    [](const testing::TestParamInfo<Reading>& i) { return i.param.name; });

// The output is whole all the same: json holds every printer, dump every byte.
TEST(ReadingDamaged, TheOutputIsWhole) {
  const Bytes bytes = AlphaSoundBetaCut();
  testkit::TempFile f(bytes);
  const testkit::RunResult j = RunPaktool({"json", f.path()});
  EXPECT_EQ(j.status, 4);
  const json doc = json::parse(j.out);
  ASSERT_EQ(doc["printers"].size(), 2u);
  EXPECT_EQ(doc["printers"][1]["name"], "Beta");
  const testkit::RunResult d = RunPaktool({"dump", "--format", "raw", f.path()});
  EXPECT_EQ(d.status, 4);
  EXPECT_EQ(d.out, Text(bytes));
}

// ---- Positions ------------------------------------------------------------

// A damage, and the finding it must give: its record, and where json gives
// the offset of what that record names (a JSON pointer; none for the
// header, which starts at 0), plus the field's place in that record.
struct Placed {
  std::string name;
  std::function<Bytes()> file;
  std::string record;
  std::string pointer;
  uint64_t plus = 0;
};
void PrintTo(const Placed& p, std::ostream* os) { *os << p.name; }

Bytes Patched(Bytes b, size_t at, const Bytes& with) {
  for (size_t i = 0; i < with.size(); ++i) b[at + i] = with[i];
  return b;
}

// The sound block of the kestrel layout: DESPPD 152 bytes, UI blocks of 30
// bytes at 152 and 182, one constraint at 212.
constexpr uint32_t kDes = 152;

Bytes OneBlock(const Bytes& block) { return PakOf(Layout::Kestrel, {block}); }

Bytes FirstBytes(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

std::vector<Placed> Placements() {
  return {
      // A damaged UI block head: the walk ends at that head, not where the
      // damaged entry count would carry it (far past the end of the file).
      {"UiBlockHeadDamaged", [] { return OneBlock(Patched(Sound(), kDes + 16, {0xFF, 0xFF})); },
       "stUIList.usNumOfBlocks", "/printers/0/uiBlocks/0/offset"},
      {"UiBlockWalkEndsAtTheListsEnd",
       [] { return OneBlock(SoundBlock(Layout::Kestrel).Set(DesField::usNumOfBlocks, 3).Build()); },
       "stUIList.usNumOfBlocks", "/printers/0/constraints/0/offset"},
      {"UiEntriesPastTheList", [] { return OneBlock(Patched(Sound(), kDes + 30 + 16, {5, 0})); },
       "pBlockList[1].usNumOfEntries", "/printers/0/uiBlocks/1/offset", 16},
      {"ConstraintCountPastTheBlock",
       [] { return OneBlock(SoundBlock(Layout::Kestrel).Set(DesField::usNumOfUICs, 200).Build()); },
       "stUIList.usBlockListSize", "/printers/0/fields/usBlockListSize/offset"},
      {"ReadOutsideTheSegment",
       [] { return OneBlock(SoundBlock(Layout::Kestrel).Set(DesField::ofsPrType, 0x7000).Build()); }, "ofsPrType",
       "/printers/0/fields/ofsPrType/offset"},
      {"TextWithoutItsNul",
       [] {
         BlockBuilder b = SoundBlock(Layout::Kestrel);
         b.Set(DesField::ofsDeffont, b.AddPlain("Courier"));
         Bytes block = b.Build();
         block.back() = 'X';
         return OneBlock(block);
       },
       "ofsDeffont", "/printers/0/strings/ofsDeffont/offset"},
      {"BlockShorterThanItsDescriptor",
       [] {
         PakSpec s;
         s.printers.push_back(PrinterSpec{"Printer 0", FirstBytes(Sound(), 100)});
         return testkit::BuildPak(s);
       },
       "DESPPD", "/printers/0/offset"},
      {"HeaderCutShort", [] { return FirstBytes(OneBlock(Sound()), 30); }, "header", ""},
      {"DirectoryCutAtARecordsEnd", [] { return FirstBytes(OneBlock(Sound()), kHeader); },
       "sNumOfPrinters", "", 46},
      {"BlockPastTheEnd",
       [] {
         PakSpec s;
         s.printers.push_back(PrinterSpec{"Printer 0", Sound(), 0, std::nullopt, static_cast<uint32_t>(Sound().size() + 1)});
         return testkit::BuildPak(s);
       },
       "directory[0].ulDataSize", "/printers/0/entryOffset", 44},
  };
}

class FindingPosition : public testing::TestWithParam<Placed> {};

TEST_P(FindingPosition, LiesInTheFileWhereJsonPlacesItsRecord) {
  const Placed& c = GetParam();
  const Bytes bytes = c.file();
  testkit::TempFile f(bytes);
  // --force: the damaged block decoded, so that its records have offsets.
  const testkit::RunResult r = RunPaktool({"json", "--force", f.path()});
  ASSERT_EQ(r.status, 4) << r.err;
  const json doc = json::parse(r.out);
  std::vector<json> all(doc["findings"].begin(), doc["findings"].end());
  for (const json& p : doc["printers"]) all.insert(all.end(), p["findings"].begin(), p["findings"].end());
  const json* planted = nullptr;
  for (const json& x : all) {
    EXPECT_LT(x["offset"].get<uint64_t>(), bytes.size()) << x.dump();
    if (planted == nullptr && x["record"] == c.record) planted = &x;
  }
  ASSERT_NE(planted, nullptr) << r.out;
  const uint64_t record = c.pointer.empty() ? 0 : doc.at(json::json_pointer(c.pointer)).get<uint64_t>();
  EXPECT_EQ((*planted)["offset"], record + c.plus) << planted->dump();
}

INSTANTIATE_TEST_SUITE_P(Table, FindingPosition, testing::ValuesIn(Placements()),
                         [](const testing::TestParamInfo<Placed>& i) { return i.param.name; });

// Every 32 bytes of every UI block head of the sample damaged in turn: no
// finding lies outside the file.
TEST(FindingPosition, DamagedUiHeadsOfTheSampleStayInsideTheFile) {
  const std::string s = ReadFile(std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak");
  const Bytes sample(s.begin(), s.end());
  testkit::TempFile plain(sample);
  const json doc = json::parse(RunPaktool({"json", plain.path()}).out);
  int damaged = 0;
  for (const json& p : doc["printers"])
    for (const json& b : p["uiBlocks"]) {
      const uint64_t at = b["offset"].get<uint64_t>();
      if (at + 32 > sample.size()) continue;
      testkit::TempFile f(Patched(sample, at, Bytes(32, 0xFF)));
      const testkit::RunResult r = RunPaktool({"json", f.path()});
      ASSERT_EQ(r.status, 4) << "head at " << Hex(at);
      const json d = json::parse(r.out);
      for (const json& q : d["printers"])
        for (const json& x : q["findings"])
          EXPECT_LT(x["offset"].get<uint64_t>(), sample.size()) << "head at " << Hex(at) << ": " << x.dump();
      ++damaged;
    }
  EXPECT_GT(damaged, 30);
}

// ---- check's account of what follows from a finding -----------------------

// One damaged UI block head cuts the walk short; each constraint on a block
// past the cut is a finding that only follows from that one. Without -v
// they are one line after it; with -v each has its own.
TEST(CheckFollowing, FindingsThatFollowFromOneAreSummedUpAfterIt) {
  // Two UI blocks; three constraints (the sound block's and two more) name
  // block 1, which the walk no longer reaches once block 0 claims 200
  // entries.
  BlockBuilder b = SoundBlock(Layout::Kestrel);
  b.AddUic({.block1 = 0, .mask1 = 1, .block2 = 1, .mask2 = 1});
  b.AddUic({.block1 = 1, .mask1 = 2, .block2 = 0, .mask2 = 2});
  const Bytes block = Patched(b.Build(), kDes + 16, {200, 0});
  testkit::TempFile f(OneBlock(block));
  const std::string file = f.path(), who = ": error: \"Printer 0\": ";
  const uint64_t list = kHeader + kEntry + kDes;
  char at[16];
  auto line = [&](uint64_t offset, const std::string& rest) {
    std::snprintf(at, sizeof at, "0x%08llX", static_cast<unsigned long long>(offset));
    return file + who + at + ": " + rest + "\n";
  };
  const std::string head =
      line(list + 16, "pBlockList[0].usNumOfEntries: 200 entries, of which 7 lie in the list (fits: entries that end by "
                      "usBlockListSize = 60)");
  const testkit::RunResult quiet = RunPaktool({"check", file});
  EXPECT_EQ(quiet.status, 4);
  const std::string walk =
      line(list, "stUIList.usNumOfBlocks: the walk ends after 1 of 2 UI blocks (fits: 2 block heads inside "
                 "usBlockListSize = 60)");
  EXPECT_NE(quiet.out.find(head), std::string::npos) << quiet.out;
  ASSERT_NE(quiet.out.find(walk), std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find(walk + file + who + "and 3 more findings that follow from it ('paktool check -v' lists them)\n"),
            std::string::npos)
      << quiet.out;
  EXPECT_EQ(quiet.out.find("which the walk does not reach"), std::string::npos) << quiet.out;

  const testkit::RunResult all = RunPaktool({"check", "-v", file});
  EXPECT_EQ(all.status, 4);
  size_t listed = 0;
  for (size_t p = all.out.find("which the walk does not reach"); p != std::string::npos;
       p = all.out.find("which the walk does not reach", p + 1))
    ++listed;
  EXPECT_EQ(listed, 3u) << all.out;
  EXPECT_EQ(all.out.find("follow from it"), std::string::npos);
  // The counts of the closing line are the same either way.
  EXPECT_EQ(quiet.out.substr(quiet.out.rfind(file + ": FAIL")), all.out.substr(all.out.rfind(file + ": FAIL")));
}

// A descriptor segment that runs past its block leaves no information
// segment and cuts the lists: every later finding of the block follows from
// that one, whatever the block's bytes claim.
TEST(CheckFollowing, ASegmentPastTheBlockIsTheCauseOfEveryLaterFinding) {
  const Bytes block = SoundBlock(Layout::Kestrel).Set(DesField::usNumOfUICs, 200).Build();
  testkit::TempFile f(OneBlock(block));
  const testkit::RunResult quiet = RunPaktool({"check", f.path()});
  EXPECT_EQ(quiet.status, 4);
  const std::string who = f.path() + ": error: \"Printer 0\": ";
  char at[16];
  std::snprintf(at, sizeof at, "0x%08X", kHeader + kEntry + DesFieldPosition(Layout::Kestrel, DesField::usBlockListSize));
  const std::string cause = who + at + ": stUIList.usBlockListSize: a descriptor segment of " +
                            std::to_string(152 + 60 + 12 * 200) + " bytes (152 + 60 + 12 x 200) (fits: at most the block's " +
                            std::to_string(block.size()) + " bytes)\n";
  const testkit::RunResult all = RunPaktool({"check", "-v", f.path()});
  // -v lists each finding on a line of its own: the cause and those after it.
  size_t following = 0;
  for (size_t p = all.out.find(who); p != std::string::npos; p = all.out.find(who, p + 1)) ++following;
  --following;
  ASSERT_GT(following, 0u) << all.out;
  EXPECT_EQ(quiet.out, cause + who + "and " + std::to_string(following) +
                           " more findings that follow from it ('paktool check -v' lists them)\n" +
                           all.out.substr(all.out.rfind(f.path() + ": FAIL")));
}

// ---- a damaged count ----------------------------------------------------------

// sNumOfPrinters of 32,767 over the blocks of 30 printers: the records past
// the 30th would be the blocks' bytes. They cost one finding, no block is
// read for them, and every command writes what the file holds: the 30
// printers, each sound.
TEST(DamagedCount, IsOneFindingAndTheOutputFollowsWhatTheFileHolds) {
  std::mt19937 rng(28);
  std::vector<PrinterSpec> printers;
  for (int i = 0; i < 30; ++i) printers.push_back({"Printer " + std::to_string(i), RandomSoundBlock(Layout::Kestrel, rng)});
  PakSpec spec;
  spec.printers = printers;
  const Bytes sound = testkit::BuildPak(spec);
  spec.sNumOfPrinters = 32767;
  const Bytes damaged = testkit::BuildPak(spec);
  testkit::TempFile f(damaged);
  const std::string first = Hex(kHeader + 30 * kEntry);
  const testkit::RunResult check = RunPaktool({"check", f.path()});
  EXPECT_EQ(check.status, 4);
  EXPECT_EQ(check.out, f.path() + ": error: (file): 0x0000002E: sNumOfPrinters: 32767 records, of which 30 lie before "
                                  "the first block (at " + first + "): the other 32737 would be the blocks' bytes "
                                  "(fits: a count of 30, the records before the first block)\n" +
                           f.path() + ": FAIL (1 error, 0 warnings)\n");
  // json: the document of the sound file but for the count and its finding,
  // a few times the file's size, not thousands of records' worth.
  testkit::TempFile g(sound);
  const testkit::RunResult j = RunPaktool({"json", f.path()});
  EXPECT_EQ(j.status, 4);
  const json doc = json::parse(j.out), want = json::parse(RunPaktool({"json", g.path()}).out);
  EXPECT_EQ(doc["printers"], want["printers"]);
  EXPECT_EQ(doc["findings"].size(), 1u);
  EXPECT_LT(j.out.size(), 2 * RunPaktool({"json", g.path()}).out.size());
  EXPECT_LT(j.out.size(), size_t{4} << 20);
}

}  // namespace
