// extract: each file is P's listing byte for byte and opens in libcups;
// names that a hostile file gives never place a file outside the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ppd/ppd_model.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
namespace fs = std::filesystem;

namespace {

std::set<std::string> FilesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

Bytes BlockWithPcFileName(Layout layout, const std::optional<std::string>& pc) {
  testkit::BlockBuilder b = SoundBlock(layout);
  if (pc) b.SetPlain(DesField::ofsPCFileName, *pc);
  return b.Build();
}

struct Hostile {
  std::string printer;
  std::optional<std::string> pcFileName;
  std::string expected;  // the file name the rules give
  std::string listed = {};  // the name in the listing, where it differs from printer
};

TEST(Extract, HostileNamesNeverLeaveTheFolder) {
  const std::vector<Hostile> cases = {
      {"Plain One", "PLAIN1.PPD", "PLAIN1.PPD"},
      {"../../evil", "../x", "evil.ppd"},
      {"/etc/passwd", "/etc/x", "etc_passwd.ppd"},
      {".", ".", "printer.ppd"},
      {"..", "..", "printer-2.ppd"},
      {"Tab\there", "a\x01" "b.ppd", "Tab_here.ppd", "Tab<09>here"},
      {"Shared A", "SAME.PPD", "Shared_A.ppd"},
      {"Shared B", "same.ppd", "Shared_B.ppd"},
      {"-rf", "-rf", "rf.ppd"},
      {"Dot start", ".hidden", "Dot_start.ppd"},
  };
  testkit::PakSpec spec;
  for (const Hostile& h : cases) spec.printers.push_back({h.printer, BlockWithPcFileName(Layout::Kestrel, h.pcFileName)});
  testkit::TempFile pak(testkit::BuildPak(spec));
  const fs::path out = fs::path(pak.dir()) / "out";
  fs::create_directory(out);
  const testkit::RunResult r = RunPaktool({"extract", "--listing", "-d", out.string(), pak.path()});
  // The control byte in "Tab\there" is damage of the directory: every file
  // is written, and the run ends as the other reading commands end on it.
  ASSERT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.err, "paktool: " + pak.path() + ": damaged (1 error); 'paktool check' lists them\n");
  std::string listed;
  std::set<std::string> expected;
  for (const Hostile& h : cases) {
    listed += out.string() + "/" + h.expected + "\t" + (h.listed.empty() ? h.printer : h.listed) + "\n";
    expected.insert(h.expected);
  }
  EXPECT_EQ(r.out, listed);
  EXPECT_EQ(FilesIn(out), expected);
  EXPECT_EQ(FilesIn(pak.dir()), (std::set<std::string>{"out", "test.pak"}));
  // Each file is exactly what kestrel P lists for its printer.
  for (const Hostile& h : cases) {
    const testkit::RunResult p = testkit::RunProgram(testkit::ProgramFor(Layout::Kestrel), {pak.path(), "P", h.printer});
    EXPECT_EQ(ReadFile((out / h.expected).string()), p.out) << h.printer;
  }
}

class ExtractLayout : public testing::TestWithParam<Layout> {};

TEST_P(ExtractLayout, EveryFileIsPsListingAndOpensInLibcups) {
  const Layout layout = GetParam();
  testkit::TempFile pak(CompiledExamples(layout));
  const fs::path out = fs::path(pak.dir()) / "ppds";
  fs::create_directory(out);
  const testkit::RunResult r = RunPaktool({"extract", "--listing", "-d", out.string(), pak.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"FFLX4200.PPD", "Fieldfare LX 4200"}, {"FFCX5600.PPD", "Fieldfare CX 5600"}, {"FFLX2100.PPD", "Fieldfare LX 2100"}};
  ASSERT_EQ(FilesIn(out).size(), files.size());
  for (const auto& [file, printer] : files) {
    const std::string path = (out / file).string();
    const testkit::RunResult p = testkit::RunProgram(testkit::ProgramFor(layout), {pak.path(), "P", printer});
    EXPECT_EQ(ReadFile(path), p.out) << file;
    ppdtool::Model model;
    std::string error;
    EXPECT_TRUE(ppdtool::LoadPpd(path, &model, &error)) << file << ": " << error;
    EXPECT_TRUE(ppdtool::HasPpdContent(model)) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, ExtractLayout, testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                         [](const testing::TestParamInfo<Layout>& i) { return testkit::ProgramName(i.param); });

TEST(Extract, ExistingFilesAreKeptUnlessForced) {
  testkit::TempFile pak(PakOf(Layout::Kestrel, {BlockWithPcFileName(Layout::Kestrel, "ONE.PPD")}));
  const std::string file = pak.dir() + "/ONE.PPD";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("mine\n", f);
    std::fclose(f);
  }
  const testkit::RunResult kept = RunPaktool({"extract", "-d", pak.dir(), pak.path()});
  EXPECT_EQ(kept.status, 5);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, "paktool: " + file + ": exists; kept (--force replaces it)\n");
  EXPECT_EQ(ReadFile(file), "mine\n");
  const testkit::RunResult forced = RunPaktool({"extract", "--force", "-d", pak.dir(), pak.path()});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, file + "\tPrinter 0\n");
  EXPECT_EQ(ReadFile(file).substr(0, 13), "*PPD-Adobe:  ");
  EXPECT_EQ(FilesIn(pak.dir()), (std::set<std::string>{"ONE.PPD", "test.pak"}));  // no temporary file left
}

// A folder that is not there yet is made; one whose parent is missing is
// not, and says why.
TEST(Extract, MakesItsFolderButNotItsParents) {
  testkit::TempFile pak(PakOf(Layout::Kestrel, {BlockWithPcFileName(Layout::Kestrel, "ONE.PPD")}));
  const std::string dir = pak.dir() + "/ppds";
  const testkit::RunResult made = RunPaktool({"extract", "-d", dir, pak.path()});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, dir + "/ONE.PPD\tPrinter 0\n");
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"ONE.PPD"}));

  const std::string deep = pak.dir() + "/no/such";
  const testkit::RunResult refused = RunPaktool({"extract", "-d", deep, pak.path()});
  EXPECT_EQ(refused.status, 5);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "paktool: " + deep + ": No such file or directory\n");
}

TEST(Extract, NamedPrintersOnly) {
  testkit::TempFile pak(CompiledExamples(Layout::Kestrel));
  const testkit::RunResult r =
      RunPaktool({"extract", "-d", pak.dir(), "-p", "fieldfare lx 2100", "-p", "No Such", pak.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, pak.dir() + "/FFLX2100.PPD\tFieldfare LX 2100\n");
  EXPECT_EQ(r.err, "paktool: " + pak.path() + ": has no printer named \"No Such\"; did you mean \"Fieldfare LX 4200\", "
                   "\"Fieldfare CX 5600\" or \"Fieldfare LX 2100\"?\n");
}

TEST(Extract, Latin1ConvertsTheTextsAndSaysWhatItLacks) {
  testkit::BlockBuilder b = SoundBlock(Layout::Kestrel);
  b.SetPlain(DesField::ofsPrName, "Caf\x82 \xB0");  // code page 850: e acute, a shade Latin-1 lacks
  testkit::TempFile pak(PakOf(Layout::Kestrel, {b.Build()}));
  const testkit::RunResult r = RunPaktool({"extract", "--listing", "--encoding", "ISOLatin1", "-d", pak.dir(), pak.path()});
  EXPECT_EQ(r.status, 0);
  const std::string file = pak.dir() + "/ALPHA.PPD";
  // The name stands in four header lines: four shades written as '?'.
  EXPECT_EQ(r.err, "paktool: " + file + ": 4 characters of code page 850 that ISO 8859-1 lacks, written as '?'\n");
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("*LanguageEncoding:      ISOLatin1\n"), std::string::npos);
  EXPECT_EQ(text.find("OS2-850"), std::string::npos);
  EXPECT_NE(text.find("*ModelName:             \"Caf\xE9 ?\"\n"), std::string::npos);
}

std::string Hex(uint64_t v) {
  char s[32];
  std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
  return s;
}

// A file of a sound printer "Alpha" (A.PPD) and a printer "Beta" (B.PPD)
// whose block runs 100 bytes past the end of the file.
struct HalfDamaged {
  Bytes file;
  std::string refusal;  // what extract says of Beta, up to the hint
};
HalfDamaged AlphaSoundBetaCut() {
  const Bytes a = BlockWithPcFileName(Layout::Kestrel, "A.PPD"), b = BlockWithPcFileName(Layout::Kestrel, "B.PPD");
  testkit::PakSpec spec;
  spec.printers.push_back({"Alpha", a});
  spec.printers.push_back({"Beta", b, 0, std::nullopt, static_cast<uint32_t>(b.size() + 100)});
  const uint64_t betaAt = 52 + 2 * 56 + a.size(), end = betaAt + b.size();
  return {testkit::BuildPak(spec), "\"Beta\": damaged (directory[1].ulDataSize: a block from " + Hex(betaAt) + " to " +
                                       Hex(end + 100) + ", past the end of the file at " + Hex(end) + "); "};
}

// A printer whose block check finds damaged is not written: one line says
// why, the sound ones are written, and the run ends with status 4.
TEST(Extract, DamagedPrintersAreRefused) {
  const HalfDamaged h = AlphaSoundBetaCut();
  testkit::TempFile pak(h.file);
  const std::string dir = pak.dir() + "/ppds";
  const testkit::RunResult r = RunPaktool({"extract", "--listing", "-d", dir, pak.path()});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, dir + "/A.PPD\tAlpha\n");
  EXPECT_EQ(r.err, "paktool: " + pak.path() + ": " + h.refusal + "--force writes it anyway\n");
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"A.PPD"}));
}

// --force writes it as far as the file holds it, and the run still ends
// with status 4.
TEST(Extract, ForceWritesDamagedPrintersAndStillSaysSo) {
  const HalfDamaged h = AlphaSoundBetaCut();
  testkit::TempFile pak(h.file);
  const std::string dir = pak.dir() + "/ppds";
  const testkit::RunResult r = RunPaktool({"extract", "--listing", "--force", "-d", dir, pak.path()});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, dir + "/A.PPD\tAlpha\n" + dir + "/B.PPD\tBeta\n");
  EXPECT_EQ(r.err, "paktool: " + pak.path() + ": " + h.refusal + "written as --force asks\n");
  const testkit::RunResult p = testkit::RunProgram(testkit::ProgramFor(Layout::Kestrel), {pak.path(), "P", "Alpha"});
  EXPECT_EQ(ReadFile(dir + "/A.PPD"), p.out);
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"A.PPD", "B.PPD"}));
}

// A damaged header or directory ends extract as it ends info, json and
// dump: status 4 and the one line that counts the errors, the sound
// printers it reaches written all the same.
struct DamagedDirectory {
  const char* name;
  testkit::PakSpec spec;
  std::vector<std::string> written;  // "FILE\tPRINTER" lines, the folder's path put before each
  int errors;
};

std::vector<DamagedDirectory> DamagedDirectories() {
  const Bytes a = BlockWithPcFileName(Layout::Kestrel, "A.PPD"), b = BlockWithPcFileName(Layout::Kestrel, "B.PPD");
  testkit::PakSpec negative;
  negative.sNumOfPrinters = -1;
  testkit::PakSpec folded;
  folded.printers = {{"Alpha", a}, {"ALPHA", b}};
  // One record more than the directory holds: it would be the first block's bytes.
  testkit::PakSpec count;
  count.printers = {{"Alpha", a}, {"Beta", b}};
  count.sNumOfPrinters = 3;
  return {{"NegativeCount", negative, {}, 1},
          {"NamesEqualWhenCaseIsFolded", folded, {"A.PPD\tAlpha", "B.PPD\tALPHA"}, 1},
          {"CountPastTheFirstBlock", count, {"A.PPD\tAlpha", "B.PPD\tBeta"}, 1}};
}

class ExtractDamagedDirectory : public testing::TestWithParam<DamagedDirectory> {};

TEST_P(ExtractDamagedDirectory, EndsWithTheVerdictOfTheOtherReadingCommands) {
  const DamagedDirectory& c = GetParam();
  testkit::TempFile pak(testkit::BuildPak(c.spec));
  const std::string dir = pak.dir() + "/ppds";
  const testkit::RunResult r = RunPaktool({"extract", "-d", dir, pak.path()});
  EXPECT_EQ(r.status, 4);
  std::string out;
  for (const std::string& line : c.written) out += dir + "/" + line + "\n";
  EXPECT_EQ(r.out, out);
  const std::string verdict = "paktool: " + pak.path() + ": damaged (" + std::to_string(c.errors) + " error" +
                              (c.errors == 1 ? "" : "s") + "); 'paktool check' lists them\n";
  EXPECT_EQ(r.err, verdict);
  EXPECT_EQ(RunPaktool({"info", pak.path()}).err, verdict);
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractDamagedDirectory, testing::ValuesIn(DamagedDirectories()),
                         [](const testing::TestParamInfo<DamagedDirectory>& i) { return std::string(i.param.name); });

// The listing is one line per file written, whatever a name holds.
TEST(Extract, ListingIsOneLineAFileWhateverTheNameHolds) {
  testkit::PakSpec spec;
  spec.printers.push_back({"Line\nFeed", BlockWithPcFileName(Layout::Kestrel, "LF.PPD")});
  spec.printers.push_back({"Tab\tand \"<\x7F>\"", BlockWithPcFileName(Layout::Kestrel, "TAB.PPD")});
  testkit::TempFile pak(testkit::BuildPak(spec));
  const testkit::RunResult r = RunPaktool({"extract", "-d", pak.dir(), pak.path()});
  // Names with control bytes are damage of the directory (status 4), written all the same.
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.err, "paktool: " + pak.path() + ": damaged (2 errors); 'paktool check' lists them\n");
  EXPECT_EQ(r.out, pak.dir() + "/LF.PPD\tLine<0A>Feed\n" + pak.dir() + "/TAB.PPD\tTab<09>and \"<3C><7F>>\"\n");
}

// info says which printers share a PC file name (case folded), whose files
// extract then names by printer name.
TEST(Extract, InfoSaysWhichPrintersShareAPcFileName) {
  testkit::PakSpec spec;
  spec.printers.push_back({"Shared A", BlockWithPcFileName(Layout::Kestrel, "SAME.PPD")});
  spec.printers.push_back({"Own", BlockWithPcFileName(Layout::Kestrel, "OWN.PPD")});
  spec.printers.push_back({"Shared B", BlockWithPcFileName(Layout::Kestrel, "same.ppd")});
  testkit::TempFile pak(testkit::BuildPak(spec));
  const testkit::RunResult info = RunPaktool({"info", pak.path()});
  EXPECT_EQ(info.status, 0) << info.err;
  const std::string said =
      "\n\n  PC file name SAME.PPD is shared by 0 \"Shared A\", 2 \"Shared B\": extract names their files by printer name\n";
  ASSERT_GE(info.out.size(), said.size());
  EXPECT_EQ(info.out.substr(info.out.size() - said.size()), said) << info.out;
  const testkit::RunResult x = RunPaktool({"extract", "-d", pak.dir(), pak.path()});
  EXPECT_EQ(x.out, pak.dir() + "/Shared_A.ppd\tShared A\n" + pak.dir() + "/OWN.PPD\tOwn\n" + pak.dir() +
                       "/Shared_B.ppd\tShared B\n");

  // Without a shared name, nothing is said.
  testkit::TempFile own(PakOf(Layout::Kestrel, {BlockWithPcFileName(Layout::Kestrel, "ONE.PPD")}));
  EXPECT_EQ(RunPaktool({"info", own.path()}).out.find("PC file name"), std::string::npos);
}

}  // namespace
