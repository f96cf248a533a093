// The edits through the real program, for each profile: the result read
// back by paktool check, by the inspector of the profile (L for the
// directory, P and D for each printer) and, for the printers an edit brings
// in, by paktool roundtrip; the refusals with their messages and statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

namespace paktoolkit {
namespace {

// The printers the cases use, by a short key: the project's PPDs, a variant
// of one under another name, and two blocks from the test builder.
struct Source {
  const char* name;  // in the directory
  const char* ppd;   // file name under examples/, or nullptr for a builder block
};
const std::map<std::string, Source> kSources = {
    {"lx4200", {"Fieldfare LX 4200", "fieldfare-lx4200.ppd"}},
    {"cx5600", {"Fieldfare CX 5600", "fieldfare-cx5600.ppd"}},
    {"lx2100", {"Fieldfare LX 2100", "fieldfare-lx2100.ppd"}},
    {"duo", {"Fieldfare LX 2100 Duo", nullptr}},  // lx2100's PPD under another name, written by the test
    {"alpha", {"Alpha from the builder", nullptr}},
    {"beta", {"Beta from the builder", nullptr}},
};

bool FromBuilder(const std::string& key) { return key == "alpha" || key == "beta"; }

// A block from the test builder, sound in the layout: check finds nothing in it.
Bytes BuilderBlock(Layout layout) { return SoundBlock(layout).Build(); }

class Workspace {
 public:
  explicit Workspace(Layout layout) : layout_(layout) {
    std::string ppd = ReadText(Example("fieldfare-lx2100.ppd"));
    for (const char* key : {"*ModelName: \"", "*ShortNickName: \""}) {
      const std::string from = std::string(key) + "Fieldfare LX 2100\"";
      ppd.replace(ppd.find(from), from.size(), std::string(key) + "Fieldfare LX 2100 Duo\"");
    }
    WriteText(dir_ / "duo.ppd", ppd);
  }

  std::string Ppd(const std::string& key) const {
    const Source& s = kSources.at(key);
    return s.ppd != nullptr ? Example(s.ppd) : dir_ / (key + ".ppd");
  }

  // A PAK file of these printers: compiled by paktool, or laid out by the
  // builder when they are builder blocks.
  std::string Make(const std::string& file, const std::vector<std::string>& keys) const {
    const std::string path = dir_ / file;
    if (FromBuilder(keys.front())) {
      testkit::PakSpec spec{.signature = testkit::SignatureOf(layout_)};
      for (const std::string& k : keys) spec.printers.push_back({kSources.at(k).name, BuilderBlock(layout_)});
      WriteBytes(path, testkit::BuildPak(spec));
      return path;
    }
    std::vector<std::string> args = {"compile", "-q", "--profile", ProfileName(layout_), "-o", path};
    for (const std::string& k : keys) args.push_back(Ppd(k));
    const RunResult r = Paktool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }

  const TempDir& dir() const { return dir_; }

 private:
  Layout layout_;
  TempDir dir_;
};

struct EditCase {
  const char* label;
  std::vector<std::string> base;  // the file edited
  // The command line after "paktool"; FILE stands for the edited file, OTHER
  // for a second file of `other`, PPD:key for a PPD, NAME:key for a name.
  std::vector<std::string> command;
  std::vector<std::string> other;
  std::vector<std::string> after;    // the printers of the result, in order
  std::vector<std::string> brought;  // those the edit compiled from a PPD
};

const EditCase kEditCases[] = {
    {"AddOne", {"lx4200", "cx5600"}, {"add", "-q", "FILE", "PPD:lx2100"}, {}, {"lx4200", "cx5600", "lx2100"}, {"lx2100"}},
    {"AddSeveral", {"alpha", "beta"}, {"add", "-q", "FILE", "PPD:lx4200", "PPD:lx2100"}, {},
     {"alpha", "beta", "lx4200", "lx2100"}, {"lx4200", "lx2100"}},
    {"ReplaceTheMiddle", {"lx4200", "cx5600", "lx2100"}, {"replace", "-q", "FILE", "NAME:cx5600", "PPD:duo"}, {},
     {"lx4200", "duo", "lx2100"}, {"duo"}},
    {"ReplaceABuilderBlock", {"alpha", "beta"}, {"replace", "-q", "FILE", "NAME:alpha", "PPD:lx4200"}, {},
     {"lx4200", "beta"}, {"lx4200"}},
    {"RemoveTheFirst", {"lx4200", "cx5600", "lx2100"}, {"remove", "FILE", "NAME:lx4200"}, {}, {"cx5600", "lx2100"}, {}},
    {"RemoveAMiddleOne", {"lx4200", "cx5600", "lx2100"}, {"remove", "FILE", "NAME:cx5600"}, {}, {"lx4200", "lx2100"}, {}},
    {"RemoveTheLast", {"lx4200", "cx5600", "lx2100"}, {"remove", "FILE", "NAME:lx2100"}, {}, {"lx4200", "cx5600"}, {}},
    {"RemoveTwo", {"lx4200", "cx5600", "lx2100"}, {"remove", "FILE", "NAME:lx2100", "NAME:lx4200"}, {}, {"cx5600"}, {}},
    {"MergeTwoFiles", {"alpha", "beta"}, {"merge", "-o", "FILE", "FILE", "OTHER"}, {"lx4200", "cx5600"},
     {"alpha", "beta", "lx4200", "cx5600"}, {}},
};


std::string CaseName(const testing::TestParamInfo<std::tuple<Layout, EditCase>>& info) {
  return std::string(ProfileName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).label;
}

class Edit : public testing::TestWithParam<std::tuple<Layout, EditCase>> {};

TEST_P(Edit, ResultHoldsUpAndUntouchedPrintersStayByteForByte) {
  const auto& [layout, c] = GetParam();
  Workspace ws(layout);
  const bool builder = FromBuilder(c.base.front());
  const std::string file = ws.Make("edited.pak", c.base);
  const std::string original = ws.Make("original.pak", c.base);
  const std::string other = c.other.empty() ? std::string() : ws.Make("other.pak", c.other);

  std::vector<std::string> args;
  for (const std::string& a : c.command) {
    if (a == "FILE")
      args.push_back(file);
    else if (a == "OTHER")
      args.push_back(other);
    else if (a.rfind("PPD:", 0) == 0)
      args.push_back(ws.Ppd(a.substr(4)));
    else if (a.rfind("NAME:", 0) == 0)
      args.push_back(kSources.at(a.substr(5)).name);
    else
      args.push_back(a);
  }
  // A V1.0 file of builder blocks does not show its layout; it is named.
  if (builder && layout != Layout::Kestrel) args.insert(args.begin() + 1, {"--profile", ProfileName(layout)});
  const RunResult r = Paktool(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Nothing but the result is left beside the file.
  std::vector<std::string> names = {"duo.ppd", "edited.pak", "original.pak"};
  if (!other.empty()) names.push_back("other.pak");
  EXPECT_EQ(ws.dir().Names(), names);

  // check finds nothing.
  const RunResult check = Paktool({"check", "--layout", ProfileName(layout), file});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, file + ": PASS (0 errors, 0 warnings)\n");

  // The directory: every record where the writer puts it, the sizes those
  // of the blocks as they were made.
  std::map<std::string, Listed> sizes;
  for (const std::string& f : {original, other})
    if (!f.empty())
      for (const Listed& l : Directory(ReadBytes(f))) sizes[l.name] = l;
  std::map<std::string, std::string> fresh;  // key -> a file of that printer alone, compiled now
  for (const std::string& k : c.brought) {
    fresh[k] = ws.Make("fresh-" + k + ".pak", {k});
    sizes[kSources.at(k).name] = Directory(ReadBytes(fresh[k])).front();
  }
  std::vector<Listed> want;
  for (const std::string& k : c.after) want.push_back(sizes.at(kSources.at(k).name));
  const RunResult listing = Inspect(layout, file, "L");
  EXPECT_EQ(listing.out, ExpectedListing(testkit::SignatureOf(layout), want));

  // Each printer: P and D as in the file it came from.
  for (const std::string& k : c.after) {
    const std::string name = kSources.at(k).name;
    std::string from = original;
    if (fresh.count(k)) from = fresh[k];
    else if (std::find(c.other.begin(), c.other.end(), k) != c.other.end()) from = other;
    for (const char* action : {"P", "D"}) {
      const RunResult now = Inspect(layout, file, action, name), then = Inspect(layout, from, action, name);
      EXPECT_EQ(now.status, 0);
      EXPECT_FALSE(now.out.empty());
      EXPECT_TRUE(now.out == then.out) << name << " " << action << " differs from " << from;
    }
  }
  // The printers brought in come back from their listing as their PPD says.
  for (const std::string& k : c.brought) {
    const RunResult rt = Paktool({"roundtrip", "--profile", ProfileName(layout), "--program",
                                  testkit::ProgramFor(layout), ws.Ppd(k)});
    EXPECT_EQ(rt.status, 0) << rt.out;
    EXPECT_NE(rt.out.find("\n1 passed, 0 failed, 0 skipped\n"), std::string::npos) << rt.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Edit,
                         testing::Combine(testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                                          testing::ValuesIn(kEditCases)),
                         CaseName);

class Rename : public testing::TestWithParam<Layout> {};

TEST_P(Rename, ChangesTheNameAndKeepsTheBlock) {
  const Layout layout = GetParam();
  Workspace ws(layout);
  const std::string file = ws.Make("edited.pak", {"lx4200", "cx5600", "lx2100"});
  const std::string original = ws.Make("original.pak", {"lx4200", "cx5600", "lx2100"});
  const RunResult r = Paktool({"rename", file, "fieldfare cx 5600", "Renamed Printer"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<Listed> want = Directory(ReadBytes(original));
  want[1].name = "Renamed Printer";
  EXPECT_EQ(Inspect(layout, file, "L").out, ExpectedListing(testkit::SignatureOf(layout), want));
  EXPECT_EQ(Paktool({"check", file}).out, file + ": PASS (0 errors, 0 warnings)\n");
  for (const char* action : {"P", "D"})
    EXPECT_TRUE(Inspect(layout, file, action, "Renamed Printer").out ==
                Inspect(layout, original, action, "Fieldfare CX 5600").out)
        << action;
  // The same printer may take its name in another case.
  ASSERT_EQ(Paktool({"rename", file, "Renamed Printer", "RENAMED printer"}).status, 0);
  EXPECT_EQ(Directory(ReadBytes(file))[1].name, "RENAMED printer");
}

INSTANTIATE_TEST_SUITE_P(Profiles, Rename, testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                         [](const testing::TestParamInfo<Layout>& param) { return ProfileName(param.param); });

// Refusals: each with its message and status, and the file as it was, with
// nothing left beside it.
struct Refusal {
  const char* label;
  Layout layout;
  // The file {FILE}: these printers, or "!damaged" (its second block runs
  // past the end of the file) or "!mixed" (a block of each V1.0 layout, so
  // that the file does not show which it has).
  std::vector<std::string> base;
  std::vector<std::string> command;
  int status;
  std::string err;  // with {FILE}, {OUT}, {KESTREL} and {PPD:key} put in; "..." in it matches anything
};

const std::string k4200Taken =
    "the printer name \"Fieldfare LX 4200\" is already taken by \"Fieldfare LX 4200\"; a search by name would "
    "find only the first\n";

// A taken name is no limit of the format: --lossy does not leave it out.
const std::string kAddTakenHint =
    "not changed (a name already taken: 'paktool replace' puts a printer in the place of that one, 'paktool "
    "rename' gives one of them another name)\n";

const Refusal kRefusals[] = {
    {"NameTakenByAnAddedPrinter", Layout::Kestrel, {"lx4200", "cx5600"}, {"add", "-q", "{FILE}", "{PPD:lx2100}", "{PPD:lx4200}"}, 4,
     "paktool: {PPD:lx4200}: refused: " + k4200Taken + "paktool: {FILE}: " + kAddTakenHint},
    {"NameTakenAlsoWhenLossy", Layout::Kestrel, {"lx4200", "cx5600"}, {"add", "-q", "--lossy", "{FILE}", "{PPD:lx4200}"}, 4,
     "paktool: {PPD:lx4200}: refused: " + k4200Taken + "paktool: {FILE}: " + kAddTakenHint},
    {"NameTakenTwiceAmongTheAddedAlsoWhenLossy", Layout::Plover, {"lx4200"}, {"add", "-q", "--lossy", "{FILE}", "{PPD:lx2100}", "{PPD:lx2100}"}, 4,
     "paktool: {PPD:lx2100}: refused: the printer name \"Fieldfare LX 2100\" is already taken by \"Fieldfare LX 2100\"; a search "
     "by name would find only the first\npaktool: {FILE}: " + kAddTakenHint},
    {"NameTakenInAnotherCase", Layout::Kestrel, {"lx4200", "cx5600"}, {"rename", "{FILE}", "Fieldfare CX 5600", "FIELDFARE lx 4200"}, 4,
     "paktool: {FILE}: the printer name \"FIELDFARE lx 4200\" is already taken by \"Fieldfare LX 4200\"; a search by "
     "name would find only the first\n"},
    {"NameTakenByAReplacement", Layout::Plover, {"lx4200", "cx5600"}, {"replace", "-q", "{FILE}", "Fieldfare CX 5600", "{PPD:lx4200}"}, 4,
     "paktool: {PPD:lx4200}: refused: " + k4200Taken + "paktool: {FILE}: not changed (a name already taken: 'paktool rename' "
     "gives the other printer another name first)\n"},
    {"NameTakenByAReplacementAlsoWhenLossy", Layout::Kestrel, {"lx4200", "cx5600"}, {"replace", "-q", "--lossy", "{FILE}", "Fieldfare CX 5600", "{PPD:lx4200}"}, 4,
     "paktool: {PPD:lx4200}: refused: " + k4200Taken + "paktool: {FILE}: not changed (a name already taken: 'paktool rename' "
     "gives the other printer another name first)\n"},
    // Every name taken is said, with the printer and file that took it.
    {"NameTakenInAMerge", Layout::Bittern, {"lx4200", "cx5600"}, {"merge", "-o", "{OUT}", "{FILE}", "{FILE}"}, 4,
     "paktool: {FILE}: the printer name \"Fieldfare LX 4200\" is already taken by \"Fieldfare LX 4200\" of {FILE}; a "
     "search by name would find only the first\n"
     "paktool: {FILE}: the printer name \"Fieldfare CX 5600\" is already taken by \"Fieldfare CX 5600\" of {FILE}; a "
     "search by name would find only the first\n"
     "paktool: {OUT}: not written (2 names already taken: 'paktool rename' gives one of the printers another name "
     "first, 'paktool replace' puts one in the place of the other, --skip-taken keeps the first)\n"},
    {"NameWiderThanItsField", Layout::Kestrel, {"lx4200"}, {"rename", "{FILE}", "Fieldfare LX 4200", std::string(40, 'N')}, 4,
     "paktool: {FILE}: the printer name \"" + std::string(40, 'N') + "\" is 40 bytes, wider than szPrinterName (39 and a NUL)\n"},
    {"NoSuchPrinter", Layout::Kestrel, {"lx4200"}, {"remove", "{FILE}", "Fieldfare LX 4200", "Nobody"}, 1,
     "paktool: {FILE}: has no printer named \"Nobody\"; did you mean \"Fieldfare LX 4200\"?\n"},
    {"DamagedFile", Layout::Kestrel, {"!damaged"}, {"add", "-q", "{FILE}", "{PPD:lx2100}"}, 4,
     "paktool: {FILE}: is damaged (...); 'paktool check' lists them, --force edits it anyway\n"},
    {"FilesOfTwoGenerations", Layout::Plover, {"lx4200"}, {"merge", "-o", "{OUT}", "{FILE}", "{KESTREL}"}, 4,
     "paktool: {KESTREL}: is an IBM DDPAK V1.2 file of the kestrel layout, {FILE} one of the plover layout (IBM DDPAK "
     "V1.0); a PAK file holds blocks of one layout only\n"},
    {"ProfileOfAnotherGeneration", Layout::Kestrel, {"lx4200"}, {"remove", "--profile", "plover", "{FILE}", "Fieldfare LX 4200"}, 1,
     "paktool: {FILE}: is an IBM DDPAK V1.2 file; --layout plover is for IBM DDPAK V1.0 files\n"},
    {"LayoutOfAnotherGeneration", Layout::Kestrel, {"lx4200"}, {"remove", "--layout", "bittern", "{FILE}", "Fieldfare LX 4200"}, 1,
     "paktool: {FILE}: is an IBM DDPAK V1.2 file; --layout bittern is for IBM DDPAK V1.0 files\n"},
    {"V10FileWithoutALayout", Layout::Bittern, {"!mixed"}, {"remove", "{FILE}", "Beta"}, 3,
     "paktool: {FILE}: cannot tell whether its blocks have the plover or the bittern layout (...); give --layout "
     "plover or --layout bittern\n"},
    {"NotAPakFile", Layout::Kestrel, {"lx4200"}, {"add", "{PPD:lx2100}", "{PPD:lx4200}"}, 3,
     "paktool: {PPD:lx2100}: not a PAK file of a known generation\n"},
    {"StandardInputWithoutOutput", Layout::Kestrel, {"lx4200"}, {"remove", "-", "Fieldfare LX 4200"}, 1,
     "paktool: remove: standard input cannot be written back; give -o OUT.pak; try 'paktool remove --help'\n"},
    {"NotAPpd", Layout::Kestrel, {"lx4200"}, {"add", "{FILE}", "{FILE}"}, 3,
     "paktool: {FILE}: is not a PPD file: ...\npaktool: {FILE}: not changed\n"},
};

std::string RefusalName(const testing::TestParamInfo<Refusal>& info) { return info.param.label; }

// Whether text matches a pattern in which "..." stands for anything.
bool Matches(const std::string& text, const std::string& pattern) {
  const size_t gap = pattern.find("...");
  if (gap == std::string::npos) return text == pattern;
  const std::string head = pattern.substr(0, gap), rest = pattern.substr(gap + 3);
  if (text.compare(0, head.size(), head) != 0) return false;
  for (size_t at = head.size(); at <= text.size(); ++at)
    if (Matches(text.substr(at), rest)) return true;
  return false;
}

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, SaysWhyAndLeavesTheFileAsItWas) {
  const Refusal& c = GetParam();
  Workspace ws(c.layout);
  std::string file;
  if (c.base.front() == "!damaged" || c.base.front() == "!mixed") {
    const bool mixed = c.base.front() == "!mixed";
    file = ws.dir() / "edited.pak";
    testkit::PakSpec spec{.signature = testkit::SignatureOf(c.layout)};
    spec.printers.push_back({"Alpha", BuilderBlock(mixed ? Layout::Plover : c.layout)});
    spec.printers.push_back({"Beta", BuilderBlock(mixed ? Layout::Bittern : c.layout), 0, std::nullopt,
                             mixed ? std::nullopt : std::optional<uint32_t>(100000)});
    WriteBytes(file, testkit::BuildPak(spec));
  } else {
    file = ws.Make("edited.pak", c.base);
  }
  auto put = [&](std::string s) {
    auto replace = [&](const std::string& from, const std::string& to) {
      for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    };
    for (const auto& [key, source] : kSources) replace("{PPD:" + key + "}", ws.Ppd(key));
    replace("{KESTREL}", ws.dir() / "kestrel.pak");
    replace("{OUT}", ws.dir() / "out.pak");
    replace("{FILE}", file);
    return s;
  };
  // A second file, of IBM DDPAK V1.2, for the merge of two generations.
  const RunResult k = Paktool({"compile", "-q", "-o", ws.dir() / "kestrel.pak", ws.Ppd("lx2100")});
  ASSERT_EQ(k.status, 0) << k.err;
  std::vector<std::string> args;
  for (const std::string& a : c.command) args.push_back(put(a));
  const Bytes before = ReadBytes(file);
  const std::vector<std::string> names = ws.dir().Names();
  const RunResult r = Paktool(args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(Matches(r.err, put(c.err))) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(ReadBytes(file) == before);
  EXPECT_EQ(ws.dir().Names(), names);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, testing::ValuesIn(kRefusals), RefusalName);

TEST(EditOptions, ForceEditsADamagedFileAsItHoldsIt) {
  Workspace ws(Layout::Kestrel);
  const std::string file = ws.dir() / "damaged.pak";
  testkit::PakSpec spec;
  spec.printers.push_back({"Alpha", BuilderBlock(Layout::Kestrel)});
  spec.printers.push_back({"Beta", BuilderBlock(Layout::Kestrel), 0, std::nullopt, 100000});
  WriteBytes(file, testkit::BuildPak(spec));
  const RunResult r = Paktool({"remove", "--force", file, "Beta"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Matches(r.err, "paktool: " + file + ": is damaged (...); edited anyway (--force), its blocks copied as "
                                                   "the file holds them\n"))
      << r.err;
  EXPECT_EQ(Paktool({"check", file}).out, file + ": PASS (0 errors, 0 warnings)\n");
}

TEST(EditOptions, DryRunSaysWhatWouldChangeAndWritesNothing) {
  Workspace ws(Layout::Kestrel);
  const std::string file = ws.Make("edited.pak", {"lx4200", "cx5600"});
  const Bytes before = ReadBytes(file);
  const uint32_t added = Directory(ReadBytes(ws.Make("lx2100.pak", {"lx2100"}))).front().size;
  const RunResult r = Paktool({"add", "-n", "-q", file, ws.Ppd("lx2100")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, file + ": add \"Fieldfare LX 2100\" from " + ws.Ppd("lx2100") + " (" + std::to_string(added) +
                       " bytes)\n" + file + ": 3 printers, " + std::to_string(before.size() + 56 + added) +
                       " bytes; not written (-n)\n");
  EXPECT_TRUE(ReadBytes(file) == before);
}

TEST(EditOptions, OutputGoesElsewhereAndLeavesTheInput) {
  Workspace ws(Layout::Kestrel);
  const std::string file = ws.Make("edited.pak", {"lx4200", "cx5600", "lx2100"});
  const Bytes before = ReadBytes(file);
  const std::string out = ws.dir() / "out.pak";
  ASSERT_EQ(Paktool({"remove", "-o", out, file, "Fieldfare CX 5600"}).status, 0);
  EXPECT_TRUE(ReadBytes(file) == before);
  const std::string direct = ws.Make("direct.pak", {"lx4200", "lx2100"});
  EXPECT_TRUE(ReadBytes(out) == ReadBytes(direct));
}

TEST(EditOptions, StandardInputIsReadWithAnOutput) {
  Workspace ws(Layout::Kestrel);
  const std::string file = ws.Make("edited.pak", {"lx4200", "cx5600"});
  const std::string out = ws.dir() / "out.pak";
  const RunResult r = testkit::RunProgram("/bin/sh", {"-c", std::string(PAKTOOL_BIN) + " remove -o '" + out +
                                                             "' - 'Fieldfare LX 4200' < '" + file + "'"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadBytes(out) == ReadBytes(ws.Make("direct.pak", {"cx5600"})));
}

TEST(EditOptions, KeepsTheModeOfTheFile) {
  Workspace ws(Layout::Kestrel);
  const std::string file = ws.Make("edited.pak", {"lx4200", "cx5600"});
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(Paktool({"remove", file, "Fieldfare LX 4200"}).status, 0);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A block may start at any offset a signed 32-bit position reaches, and
// end past it: the edits refuse a result by where its last block starts,
// not by its size. The file: a small sound block, then (sparse, not read:
// it lies over the first in part, so --force) one that ends 1,000 bytes
// past 2 GiB. Renamed, every block starts where it did; added to, the new
// block would start past 2^31.
TEST(EditOptions, TheLimitIsOnWhereBlocksStartNotOnTheSize) {
  Workspace ws(Layout::Kestrel);
  const Bytes alpha = BuilderBlock(Layout::Kestrel);
  const uint64_t head = 52 + 2 * 56, big = (uint64_t{1} << 31) + 1000 - head;
  testkit::PakSpec spec;
  spec.printers = {{"Alpha", alpha}, {"Big", {}, 0, static_cast<uint32_t>(head), static_cast<uint32_t>(big)}};
  testkit::TempFile f(testkit::BuildPak(spec));
  std::filesystem::resize_file(f.path(), head + big);
  const std::string size = std::to_string(head + alpha.size() + big);
  const RunResult renamed = Paktool({"rename", "-n", "--force", f.path(), "Alpha", "Gamma"});
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  const std::string tail = f.path() + ": 2 printers, " + size + " bytes; not written (-n)\n";
  EXPECT_TRUE(renamed.out.size() >= tail.size() && renamed.out.compare(renamed.out.size() - tail.size(), tail.size(), tail) == 0)
      << renamed.out;
  const RunResult added = Paktool({"add", "-n", "-q", "--force", f.path(), ws.Ppd("lx2100")});
  EXPECT_EQ(added.status, 4);
  EXPECT_NE(added.err.find(f.path() + ": the last block would start at byte " + std::to_string(head + 56 + alpha.size() + big) +
                           ", past the offset a block can have (2147483647)\n"),
            std::string::npos)
      << added.err;
}

// merge names every name taken, across all the files, each with the file
// whose printer took it; --skip-taken keeps the first and says each one
// left out.
TEST(Merge, NamesEveryNameTakenAndSkipsThemWhenAsked) {
  Workspace ws(Layout::Kestrel);
  const std::string a = ws.Make("a.pak", {"lx4200", "cx5600"});
  const std::string b = ws.Make("b.pak", {"cx5600", "lx2100"});
  const std::string c = ws.Make("c.pak", {"lx2100", "lx4200"});
  const std::string out = ws.dir() / "out.pak";
  auto taken = [](const std::string& in, const std::string& name, const std::string& by) {
    return "paktool: " + in + ": the printer name \"" + name + "\" is already taken by \"" + name + "\" of " + by +
           "; a search by name would find only the first\n";
  };
  const RunResult refused = Paktool({"merge", "-o", out, a, b, c});
  EXPECT_EQ(refused.status, 4);
  EXPECT_EQ(refused.err, taken(b, "Fieldfare CX 5600", a) + taken(c, "Fieldfare LX 2100", b) +
                             taken(c, "Fieldfare LX 4200", a) + "paktool: " + out +
                             ": not written (3 names already taken: 'paktool rename' gives one of the printers another "
                             "name first, 'paktool replace' puts one in the place of the other, --skip-taken keeps the "
                             "first)\n");
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "nothing written";
  auto skipped = [](const std::string& in, const std::string& name, const std::string& by) {
    return "paktool: " + in + ": note: \"" + name + "\" skipped, its name taken by \"" + name + "\" of " + by +
           " (--skip-taken)\n";
  };
  const RunResult dry = Paktool({"merge", "-n", "--skip-taken", "-o", out, a, b, c});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.err, skipped(b, "Fieldfare CX 5600", a) + skipped(c, "Fieldfare LX 2100", b) +
                         skipped(c, "Fieldfare LX 4200", a));
  const Bytes direct = ReadBytes(ws.Make("direct.pak", {"lx4200", "cx5600", "lx2100"}));
  EXPECT_EQ(dry.out, out + ": take 2 printers from " + a + "\n" + out + ": take 1 printer from " + b +
                         " (1 skipped, their names taken)\n" + out + ": take 0 printers from " + c +
                         " (2 skipped, their names taken)\n" + out + ": 3 printers, " + std::to_string(direct.size()) +
                         " bytes; not written (-n)\n");
  const RunResult merged = Paktool({"merge", "--skip-taken", "-o", out, a, b, c});
  EXPECT_EQ(merged.status, 0);
  EXPECT_EQ(merged.err, dry.err);
  EXPECT_TRUE(ReadBytes(out) == direct) << "the first file's printer of each name, in order";
}

}  // namespace
}  // namespace paktoolkit
