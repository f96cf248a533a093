// PAK -> extract -> compile -> PAK: a printer taken out as a PPD and
// compiled back (compile --lossy, the same layout) is the printer it was by
// diff, or differs in exactly what extract said it left out. roundtrip --pak
// gives the same verdict.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
namespace fs = std::filesystem;

namespace {

using Lines = std::map<std::string, std::vector<std::string>>;  // printer -> lines

// Cuts text at newlines and drops them. A final newline adds no empty last element, and empty text
// gives an empty vector, so a silent command yields no lines to check. A blank line in the middle
// stays as an empty string.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// What one round trip said: extract's left-out lines and diff's lines, by printer.
struct Trip {
  // Keyed by printer name. A printer gets a key only when a line is stored for it, so a clean trip
  // equals Lines{}. The lines of one printer keep the order in which they were printed, and
  // comparing the two maps compares that order too.
  Lines leftOut, diff;
  size_t printers = 0;
};

// Runs extract, compile and diff in that order, each working on what the one before wrote, and
// sorts their output by printer. The checks are EXPECT and ADD_FAILURE because a fatal ASSERT
// returns without a value, which does not compile in a function that returns a Trip.
Trip RoundTrip(Layout layout, const Bytes& pak) {
  Trip t;
  testkit::TempFile a(pak, "a.pak");
  const std::string dir = a.dir() + "/ex", b = a.dir() + "/b.pak", l = testkit::ProgramName(layout);
  const testkit::RunResult x = RunPaktool({"extract", "-l", l, "-d", dir, a.path()});
  EXPECT_EQ(x.status, 0) << x.err;
  std::map<std::string, std::string> printerOf;  // file -> printer
  std::vector<std::string> compileArgs = {"compile", "--lossy", "-q", "-l", l, "-o", b};
  // Each line of extract's output is the PPD's path, a tab and the printer's name. The paths go to
  // compile in the order listed, and the map later turns the path in a left-out message back into
  // its printer.
  for (const std::string& line : SplitLines(x.out)) {
    const size_t tab = line.find('\t');
    printerOf[line.substr(0, tab)] = line.substr(tab + 1);
    compileArgs.push_back(line.substr(0, tab));
    ++t.printers;
  }
  // Anything on stderr other than a left-out message fails the test, so a new warning from extract
  // shows up here.
  for (const std::string& line : SplitLines(x.err)) {
    const std::string head = "paktool: ";
    const size_t at = line.find(": left out: ");
    if (line.rfind(head, 0) != 0 || at == std::string::npos) {
      ADD_FAILURE() << "extract said: " << line;
      continue;
    }
    // 12 is the length of ": left out: ". For "paktool: DIR/Small.ppd: left out: iSizeBuffer: 8 ->
    // 39" the path between head and marker looks up the printer "Small", and "iSizeBuffer: 8 ->
    // 39" is stored. That is the form diff's lines are cut down to below, so the two maps can be
    // compared directly.
    t.leftOut[printerOf[line.substr(head.size(), at - head.size())]].push_back(line.substr(at + 12));
  }
  const testkit::RunResult c = RunPaktool(compileArgs);
  EXPECT_EQ(c.status, 0) << c.err;
  const testkit::RunResult d = RunPaktool({"diff", "-l", l, a.path(), b});
  // Status 0 means no differences and 1 means some were printed. Both are valid results here,
  // since the caller judges the lines; anything above 1 counts as a failed run.
  EXPECT_LE(d.status, 1) << d.err;
  for (const std::string& line : SplitLines(d.out)) {
    // "NAME": PATH: ...
    const size_t end = line.find("\": ");
    if (line.empty() || line[0] != '"' || end == std::string::npos) {
      ADD_FAILURE() << "diff said: " << line;
      continue;
    }
    // The first quote, colon and space end the name. In "Small": iSizeBuffer: 8 -> 39 that quote
    // is at index 6, so the name is the 5 characters from index 1 and the rest starts at index 9.
    // Quoted values later in the line do no harm, as the search stops at the first match.
    t.diff[line.substr(1, end - 1)].push_back(line.substr(end + 3));
  }
  return t;
}

// The parameterised tests run as AllLayouts/ExtractRoundTrip. The plain TESTs below share the name
// but not this fixture and run as ExtractRoundTrip, so a test filter has to cover both forms.
class ExtractRoundTrip : public testing::TestWithParam<Layout> {};

TEST_P(ExtractRoundTrip, TheExamplesComeBackWithoutADiffLine) {
  const Trip t = RoundTrip(GetParam(), CompiledExamples(GetParam()));
  // The count keeps the two empty maps from passing on a file out of which nothing was extracted.
  EXPECT_EQ(t.printers, 3u);
  EXPECT_EQ(t.leftOut, Lines{});
  EXPECT_EQ(t.diff, Lines{});
}

TEST_P(ExtractRoundTrip, RandomSoundBlocksDifferInWhatExtractLeftOutAlone) {
  const Layout layout = GetParam();
  // The seed is fixed for each layout, so the generator starts the same on every run and a failure
  // can be repeated.
  std::mt19937 rng(20270101 + static_cast<int>(layout));
  std::vector<Bytes> blocks;
  for (int i = 0; i < 200; ++i) blocks.push_back(RandomSoundBlock(layout, rng));
  const Trip t = RoundTrip(layout, PakOf(layout, blocks));
  EXPECT_EQ(t.printers, blocks.size());
  // Works in both directions: a difference that extract did not announce fails, and so does an
  // announced loss that diff does not find.
  EXPECT_EQ(t.diff, t.leftOut);
  size_t lines = 0;
  for (const auto& [printer, l] : t.leftOut) lines += l.size();
  // Only printers with a loss have a key in leftOut, so with 30 keys 170 of the 200 blocks came
  // back whole. The figures are printed for information and not checked.
  std::printf("%s: %zu of %zu random blocks come back whole; %zu items left out\n",
              testkit::ProgramName(layout).c_str(), blocks.size() - t.leftOut.size(), blocks.size(), lines);
}

// The program name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores, and it must differ between the layouts.
INSTANTIATE_TEST_SUITE_P(AllLayouts, ExtractRoundTrip, testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                         [](const testing::TestParamInfo<Layout>& i) { return testkit::ProgramName(i.param); });

TEST(ExtractRoundTrip, TheSamplePakComesBackWithoutADiffLine) {
  const std::string s = ReadFile(std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak");
  const Trip t = RoundTrip(Layout::Kestrel, Bytes(s.begin(), s.end()));
  EXPECT_EQ(t.printers, 3u);
  EXPECT_EQ(t.leftOut, Lines{});
  EXPECT_EQ(t.diff, Lines{});
}

// A folder's listing gives the extracted PPDs in the order of their names
// (FFCX5600, FFLX2100, FFLX4200), not of the directory: compile puts the
// printers back in the directory's order that each PPD carries. PPDs of two
// extractions carry the same places, and keep the order given.
TEST(ExtractRoundTrip, PrintersComeBackInTheDirectorysOrderWhateverTheOrderGiven) {
  TempDir dir;
  const std::string sample = std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak";
  ASSERT_EQ(RunPaktool({"extract", "-d", dir / "ex", sample}).status, 0);
  const testkit::RunResult c = RunPaktool({"compile", "--lossy", "-q", "-o", dir / "back.pak", dir / "ex/FFCX5600.PPD",
                                           dir / "ex/FFLX2100.PPD", dir / "ex/FFLX4200.PPD"});
  ASSERT_EQ(c.status, 0) << c.err;
  const testkit::RunResult d = RunPaktool({"diff", sample, dir / "back.pak"});
  EXPECT_EQ(d.status, 0) << d.out;
  EXPECT_EQ(d.out, "");

  // FFLX2100 alone in a file of its own is its printer #0, as FFLX4200 is
  // in the sample's.
  ASSERT_EQ(RunPaktool({"compile", "-q", "-o", dir / "solo.pak", dir / "ex/FFLX2100.PPD"}).status, 0);
  ASSERT_EQ(RunPaktool({"extract", "-d", dir / "solo", dir / "solo.pak"}).status, 0);
  // Two of these PPDs carry place 0: FFLX2100 from the solo file and FFLX4200 from the sample.
  // Sorting by place would move FFLX4200 ahead of FFCX5600; the expected listing keeps the order
  // of the arguments instead.
  const testkit::RunResult mixed = RunPaktool({"compile", "-q", "-o", dir / "mixed.pak", dir / "solo/FFLX2100.PPD",
                                               dir / "ex/FFCX5600.PPD", dir / "ex/FFLX4200.PPD"});
  ASSERT_EQ(mixed.status, 0) << mixed.err;
  EXPECT_EQ(RunPaktool({"info", "--names", dir / "mixed.pak"}).out,
            "Fieldfare LX 2100\nFieldfare CX 5600\nFieldfare LX 4200\n");
}

// The maintainer's workflow: diff of the file against one of its extracted
// PPDs says nothing; against the PPD with one edit, only the edit.
TEST(ExtractRoundTrip, DiffAgainstAnExtractedPpdShowsOnlyTheEdit) {
  const std::string sample = std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak";
  // Only the temporary directory is used; the empty file in it is not.
  testkit::TempFile dir(Bytes{}, "unused");
  const std::string ex = dir.dir() + "/ex";
  ASSERT_EQ(RunPaktool({"extract", "-d", ex, sample}).status, 0);
  for (const char* file : {"FFLX4200.PPD", "FFCX5600.PPD", "FFLX2100.PPD"}) {
    // The sample holds three printers and the PPD describes one. The empty output shows that diff
    // does not report the other two as missing.
    const testkit::RunResult d = RunPaktool({"diff", sample, ex + "/" + file});
    EXPECT_EQ(d.status, 0) << file << ": " << d.out << d.err;
    EXPECT_EQ(d.out, "") << file;
  }
  std::string ppd = ReadFile(ex + "/FFLX4200.PPD");
  const std::string from = "*DefaultDuplex: None\n";
  // Must come before the replace, which throws std::out_of_range when given npos as its position.
  ASSERT_NE(ppd.find(from), std::string::npos);
  ppd.replace(ppd.find(from), from.size(), "*DefaultDuplex: DuplexNoTumble\n");
  testkit::TempFile edited(Bytes(ppd.begin(), ppd.end()), "edited.ppd");
  const testkit::RunResult d = RunPaktool({"diff", sample, edited.path()});
  EXPECT_EQ(d.status, 1) << d.err;
  // One edited line gives two differences, because the block holds the default twice: as a number
  // in sDefaultDuplex and as the default entry of the Duplex option.
  EXPECT_EQ(d.out,
            "\"Fieldfare LX 4200\": sDefaultDuplex: 0 -> 1\n"
            "\"Fieldfare LX 4200\": UI Duplex: default: \"None\" -> \"DuplexNoTumble\"\n");
}

// One block for each mapping; each comes back whole, with nothing left out.
struct Mapping {
  // Names the case in failure messages. The make member is a plain function pointer, so the
  // lambdas in the table cannot capture anything.
  const char* name;
  std::string printer;  // the directory name
  void (*make)(testkit::BlockBuilder& b);
};

// An option with two entries, False at index 0 and True at index 1. A default entry of 2 or more
// therefore points past the end, which some cases below rely on.
testkit::UiBlockSpec Option(const char* name, uint8_t group = 0, uint8_t panel = 1) {
  return {.name = name, .trans = std::string(name) + " text", .ucGroupType = group, .ucPanelID = panel,
          .entries = {{"False", "No", "false"}, {"True", "Yes", "true"}}};
}

const Mapping kMappings[] = {
    {"a group", "Alpha", [](testkit::BlockBuilder& b) { b.AddUiBlock(Option("OptTray", 1)); }},
    {"a panel", "Alpha", [](testkit::BlockBuilder& b) { b.AddUiBlock(Option("OptTray", 0, 2)); }},
    {"a group type of its own", "Alpha", [](testkit::BlockBuilder& b) { b.AddUiBlock(Option("OptTray", 7)); }},
    {"groups that interleave", "Alpha",
     [](testkit::BlockBuilder& b) {
       // The groups run 1, 0, 1. Gathering the options by group would give OptA, OptC, OptB, so
       // the block order has to survive separately.
       b.AddUiBlock(Option("OptA", 1));
       b.AddUiBlock(Option("OptB", 0));
       b.AddUiBlock(Option("OptC", 1));
     }},
    {"job-control options among the others", "Alpha",
     [](testkit::BlockBuilder& b) {
       testkit::UiBlockSpec jcl = Option("JCLTray", 1);
       jcl.usUILocation = 1;  // JCLSetup
       b.AddUiBlock(jcl);
       b.AddUiBlock(Option("OptB", 0));
       // The same spec is used again, so this option keeps location 1 and the text "JCLTray text";
       // only its name and group change.
       jcl.name = "JCLOther";
       jcl.ucGroupType = 0;
       b.AddUiBlock(jcl);
       b.AddUiBlock(Option("OptC", 1));
     }},
    {"a display order apart from the block order", "Alpha",
     [](testkit::BlockBuilder& b) {
       testkit::UiBlockSpec s = Option("OptTray");
       s.usDisplayOrder = 9;
       b.AddUiBlock(s);
     }},
    {"a resolution without a Resolution block", "Alpha", [](testkit::BlockBuilder& b) { b.Set(DesField::iResDpi, 600); }},
    {"a directory name that differs from the model name", "Dir Name", [](testkit::BlockBuilder&) {}},
    {"a product text", "Alpha", [](testkit::BlockBuilder& b) { b.SetPlain(DesField::ofsPrType, "Alpha 2000"); }},
    {"a default past the last entry", "Alpha",
     [](testkit::BlockBuilder& b) {
       testkit::UiBlockSpec s = Option("OptTray");
       s.usDefaultEntry = 2;
       b.AddUiBlock(s);
     }},
    {"a default output bin without an OutputBin block", "Alpha",
     [](testkit::BlockBuilder& b) { b.SetPlain(DesField::ofsDefoutputbin, "Upper"); }},
    {"a default input slot that names no entry", "Alpha",
     [](testkit::BlockBuilder& b) {
       // The default is wrong in both places: "Unknown" matches neither Upper nor Lower, and entry
       // 2 lies past the two entries at 0 and 1.
       b.SetPlain(DesField::ofsDefinputslot, "Unknown");
       b.AddUiBlock({.name = "InputSlot", .trans = "Source", .ucPanelID = 2, .usDefaultEntry = 2,
                     .entries = {{"Upper", "Upper", "1"}, {"Lower", "Lower", "2"}}});
     }},
    {"a scratch buffer larger than the texts need", "Alpha", [](testkit::BlockBuilder& b) { b.Set(DesField::iSizeBuffer, 4000); }},
    {"a resolution list that the Resolution block does not give", "Alpha",
     [](testkit::BlockBuilder& b) {
       b.Set(DesField::ResList_uNumOfRes, 2);
       // AddS16 supplies the offset at which the list is stored. The count set above must equal
       // the number of values given here.
       b.Set(DesField::ResList_uResOffset, b.AddS16({300, 1200}));
     }},
};

TEST(ExtractRoundTrip, EachMappingComesBackWhole) {
  for (const Layout layout : {Layout::Kestrel, Layout::Plover, Layout::Bittern})
    for (const Mapping& m : kMappings) {
      // A fresh block for each case, so no mapping builds on the one before.
      testkit::BlockBuilder b = SoundBlock(layout);
      m.make(b);
      testkit::PakSpec spec;
      // Has to match the layout, since RoundTrip passes the same layout to each command with -l.
      spec.signature = testkit::SignatureOf(layout);
      spec.printers.push_back({m.printer, b.Build()});
      const Trip t = RoundTrip(layout, testkit::BuildPak(spec));
      const std::string where = std::string(m.name) + " (" + testkit::ProgramName(layout) + ")";
      EXPECT_EQ(t.leftOut, Lines{}) << where;
      EXPECT_EQ(t.diff, Lines{}) << where;
    }
}

// replace by a printer's own extracted PPD changes nothing that diff sees,
// for a builder-made block too (whose PPD needs the *Pak keywords).
TEST(ExtractRoundTrip, ReplaceByTheExtractedPpdChangesNothing) {
  testkit::BlockBuilder b = SoundBlock(Layout::Kestrel);
  testkit::UiBlockSpec tray = Option("OptTray", 1, 2);
  tray.usDisplayOrder = 5;
  tray.usDefaultEntry = 4;
  b.AddUiBlock(tray);
  testkit::PakSpec spec;
  spec.printers.push_back({"Alpha", b.Build()});
  spec.printers.push_back({"Beta", SoundBlock(Layout::Kestrel).Build()});
  testkit::TempFile pak(testkit::BuildPak(spec));
  const std::string copy = pak.dir() + "/copy.pak", ex = pak.dir() + "/ex";
  // replace changes the copy in place, and the untouched original is what diff compares it with.
  // That comparison takes in Beta too, so a change to the neighbouring printer would also show.
  fs::copy_file(pak.path(), copy);
  ASSERT_EQ(RunPaktool({"extract", "-p", "Alpha", "-d", ex, pak.path()}).status, 0);
  const testkit::RunResult r = RunPaktool({"replace", "-q", copy, "Alpha", ex + "/ALPHA.PPD"});
  ASSERT_EQ(r.status, 0) << r.err;
  const testkit::RunResult d = RunPaktool({"diff", pak.path(), copy});
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_EQ(d.out, "");
}

// roundtrip --pak: one verdict line a printer and the closing line. A
// scratch buffer smaller than the texts need comes back as large as the
// longest code needs: "<</PageSize [612 792]>>setpagedevice", 36 bytes, and
// 3 for the decoding.
TEST(ExtractRoundTrip, RoundtripPakGivesOneVerdictAPrinter) {
  testkit::PakSpec spec;
  spec.printers.push_back({"Whole", SoundBlock(Layout::Kestrel).Build()});
  spec.printers.push_back({"Small", SoundBlock(Layout::Kestrel).Set(DesField::iSizeBuffer, 8).Build()});
  testkit::TempFile pak(testkit::BuildPak(spec));
  const testkit::RunResult r = RunPaktool({"roundtrip", "--pak", pak.path()});
  // One failed printer is enough for status 4, even though the other passed.
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.out, pak.path() + ": \"Whole\": passed\n" + pak.path() +
                       ": \"Small\": failed (1 difference)\n"
                       "  iSizeBuffer: 8 -> 39\n"
                       "1 passed, 1 failed, 0 skipped\n");
  const testkit::RunResult x = RunPaktool({"extract", "-d", pak.dir() + "/ex", pak.path()});
  // Leaving something out is not an error for extract: it exits with 0 and reports the loss on
  // stderr, in the same words as the difference line of roundtrip.
  EXPECT_EQ(x.status, 0);
  EXPECT_EQ(x.err, "paktool: " + pak.dir() + "/ex/Small.ppd: left out: iSizeBuffer: 8 -> 39\n");
}

}  // namespace
