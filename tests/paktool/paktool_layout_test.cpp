// Layout detection of IBM DDPAK V1.0 files: blocks written in plover's and
// in bittern's layout must each be told for what they are, never for the
// other; a block that cannot tell must say so. A --layout that is not the
// one the blocks read as is said so, never taken for damage, and no edit
// writes a block of one layout into a file of the other.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

struct Tally {
  size_t right = 0, wrong = 0, undecided = 0;
};

// Runs json on a V1.0 file of the blocks and counts how each was told.
Tally Detect(Layout layout, const std::vector<Bytes>& blocks) {
  testkit::TempFile f(PakOf(layout, blocks));
  const testkit::RunResult r = RunPaktool({"json", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  Tally t;
  for (const auto& p : doc["printers"]) {
    if (p["readsAs"].is_null())
      ++t.undecided;
    else if (p["readsAs"] == testkit::ProgramName(layout))
      ++t.right;
    else
      ++t.wrong;
  }
  EXPECT_EQ(doc["layout"], testkit::ProgramName(layout));
  return t;
}

class LayoutDetection : public testing::TestWithParam<Layout> {};

TEST_P(LayoutDetection, RandomBuilderBlocksAreNeverToldWrong) {
  const Layout layout = GetParam();
  std::mt19937 rng(20261223 + static_cast<int>(layout));
  std::vector<Bytes> blocks;
  for (int i = 0; i < 1000; ++i) blocks.push_back(RandomSoundBlock(layout, rng));
  const Tally t = Detect(layout, blocks);
  std::printf("%s: %zu of %zu random blocks told right, %zu wrong, %zu cannot tell\n",
              testkit::ProgramName(layout).c_str(), t.right, blocks.size(), t.wrong, t.undecided);
  EXPECT_EQ(t.wrong, 0u);
  // A random block can be as bare as a descriptor with a name; most are not.
  EXPECT_GE(t.right, 990u);
}

TEST_P(LayoutDetection, TheExamplesCompiledAreToldRight) {
  const Layout layout = GetParam();
  testkit::TempFile f(CompiledExamples(layout));
  const testkit::RunResult r = RunPaktool({"json", f.path()});
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["layout"], testkit::ProgramName(layout));
  for (const auto& p : doc["printers"]) EXPECT_EQ(p["readsAs"], testkit::ProgramName(layout)) << p["name"];
}

TEST_P(LayoutDetection, ABlockShorterThanPloversDescriptorIsBitterns) {
  // bittern's descriptor is 144 bytes, plover's 150: a block between the two
  // can only be bittern's.
  testkit::TempFile f(PakOf(GetParam(), {Bytes(146, 0)}));
  const nlohmann::json doc = nlohmann::json::parse(RunPaktool({"json", f.path()}).out);
  EXPECT_EQ(doc["printers"][0]["readsAs"], "bittern");
}

TEST_P(LayoutDetection, ABlockThatCannotTellSaysSo) {
  // A block of zeros reads alike in both layouts: every count 0, every
  // string the empty one at the start of the segment.
  const Layout layout = GetParam();
  testkit::TempFile f(PakOf(layout, {Bytes(200, 0)}));
  const testkit::RunResult r = RunPaktool({"info", f.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("  layout:     cannot tell (cannot tell: 0 of 1 blocks read consistently only as plover, "
                       "0 only as bittern, 1 cannot tell)\n"),
            std::string::npos)
      << r.out;
  const testkit::RunResult x = RunPaktool({"extract", "-d", f.dir(), f.path()});
  EXPECT_EQ(x.status, 3);
  EXPECT_NE(x.err.find("give --layout"), std::string::npos) << x.err;
}

TEST_P(LayoutDetection, LayoutOptionOverrides) {
  const Layout layout = GetParam();
  const Layout other = layout == Layout::Plover ? Layout::Bittern : Layout::Plover;
  testkit::TempFile f(PakOf(layout, {SoundBlock(layout).Build()}));
  const testkit::RunResult r = RunPaktool({"json", "--layout", testkit::ProgramName(other), f.path()});
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["layout"], testkit::ProgramName(other));
  EXPECT_EQ(doc["layoutForced"], true);
  // The block still says what it reads as, and check says it differs.
  EXPECT_EQ(doc["printers"][0]["readsAs"], testkit::ProgramName(layout));
  const testkit::RunResult c = RunPaktool({"check", "--layout", testkit::ProgramName(other), f.path()});
  EXPECT_EQ(c.status, 4);
}

INSTANTIATE_TEST_SUITE_P(V10, LayoutDetection, testing::Values(Layout::Plover, Layout::Bittern),
                         [](const testing::TestParamInfo<Layout>& i) { return testkit::ProgramName(i.param); });

// Each command that reads blocks with the layout given, on a file of the
// other layout, with and without --force; {FILE} is that file, {OTHER} one
// of the layout given, {OUT} a file not there yet.
const std::vector<std::vector<std::string>> kWrongLayoutCommands = {
    {"add", "-q", "--layout", "{GIVEN}", "{FILE}", "{PPD}"},
    {"add", "-q", "--force", "--layout", "{GIVEN}", "{FILE}", "{PPD}"},
    {"add", "-q", "--force", "--layout", "{GIVEN}", "-o", "{OUT}", "{FILE}", "{PPD}"},
    {"replace", "-q", "--layout", "{GIVEN}", "{FILE}", "#0", "{PPD}"},
    {"replace", "-q", "--force", "--layout", "{GIVEN}", "{FILE}", "#0", "{PPD}"},
    {"merge", "--layout", "{GIVEN}", "-o", "{OUT}", "{OTHER}", "{FILE}"},
    {"merge", "--force", "--layout", "{GIVEN}", "-o", "{OUT}", "{OTHER}", "{FILE}"},
    {"remove", "--force", "--layout", "{GIVEN}", "{FILE}", "#1"},
    {"diff", "--layout", "{GIVEN}", "{FILE}", "{OTHER}"},
    {"diff", "--force", "--layout", "{GIVEN}", "{FILE}", "{OTHER}"},
    {"diff", "--layout", "{GIVEN}", "--layout", "{GIVEN}", "{OTHER}", "{FILE}"},
};

TEST_P(LayoutDetection, AWrongLayoutGivenIsSaidSoAndNothingIsWritten) {
  const Layout layout = GetParam();
  const Layout given = layout == Layout::Plover ? Layout::Bittern : Layout::Plover;
  TempDir dir;
  const std::string file = dir / "file.pak", other = dir / "other.pak", out = dir / "out.pak";
  WriteBytes(file, CompiledExamples(layout));
  WriteBytes(other, CompiledExamples(given));
  const Bytes before = ReadBytes(file);
  const std::string said = "paktool: " + file + ": reads as " + testkit::ProgramName(layout) + ", not as the " +
                           testkit::ProgramName(given) + " given; without --layout it is read as " +
                           testkit::ProgramName(layout) + "\n";
  for (const std::vector<std::string>& command : kWrongLayoutCommands) {
    std::vector<std::string> args;
    for (std::string a : command) {
      if (a == "{GIVEN}") a = testkit::ProgramName(given);
      if (a == "{FILE}") a = file;
      if (a == "{OTHER}") a = other;
      if (a == "{OUT}") a = out;
      if (a == "{PPD}") a = Example("fieldfare-lx2100.ppd");
      args.push_back(a);
    }
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const RunResult r = Paktool(args);
    EXPECT_EQ(r.err, said) << "said as a wrong layout, never as damage that --force would edit";
    EXPECT_EQ(r.status, command[0] == "diff" ? 2 : 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(ReadBytes(file) == before);
    EXPECT_NE(access(out.c_str(), F_OK), 0);
  }
  // check lists what a reading in the layout given finds, and then says so.
  const RunResult c = Paktool({"check", "-q", "--layout", testkit::ProgramName(given), file});
  EXPECT_EQ(c.status, 4);
  const RunResult listed = Paktool({"check", "--layout", testkit::ProgramName(given), file});
  EXPECT_EQ(listed.status, 4);
  EXPECT_EQ(listed.err, said);
  EXPECT_NE(listed.out.find(file + ": FAIL ("), std::string::npos);
  // The layout the file reads as is taken, given or not.
  EXPECT_EQ(Paktool({"check", "--layout", testkit::ProgramName(layout), file}).status, 0);
  EXPECT_EQ(Paktool({"remove", "-n", "--layout", testkit::ProgramName(layout), file, "#1"}).status, 0);
}

}  // namespace
