// paktool roundtrip's skip rule: it skips only what PPD syntax cannot say.
#include <gtest/gtest.h>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

namespace paktoolkit {
namespace {

std::string Ppd(const std::string& extra) { return MinimalPpd(extra); }

struct SkipCase {
  const char* label;
  std::string extra;
  std::string last;  // the last line of the report
  std::string skip;  // the line of the skipped PPD, with {PPD} for its path and "..." for
                     // the line number; empty when none
};

const SkipCase kCases[] = {
    // libcups takes a quoted value up to the last double quote of the line
    // on which the quotes balance, and the listing writes the code as it is.
    {"BalancedQuotesInCodeAreCompared",
     "*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20 AnySetup *Tone\n*DefaultTone: Warm\n"
     "*Tone Warm/Warm: \"(a \"quoted\" word) show\"\n*Tone Cold/Cold: \"2 settone\"\n*CloseUI: *Tone\n",
     "1 passed, 0 failed, 0 skipped", ""},
    // A Latin-1 translation: libcups hands it over in UTF-8, the block holds
    // it in code page 850, and the listing's bytes are read as code page 850.
    {"TranslationsReadAsCodePage850",
     "*OpenUI *Tone/Qualit\xE9: PickOne\n*OrderDependency: 20 AnySetup *Tone\n*DefaultTone: Warm\n"
     "*Tone Warm/Chaud \xE0 souhait: \"1 settone\"\n*Tone Cold/Froid: \"2 settone\"\n*CloseUI: *Tone\n",
     "1 passed, 0 failed, 0 skipped", ""},
    // The listing writes the JCL strings on one line with each control byte
    // as <XX>: 60 escape bytes make a line past 255 characters, which the
    // compiler knows.
    {"ListingLineLongerThanAReaderTakes", "*JCLBegin: \"<" + [] {
       std::string hex;
       for (int i = 0; i < 60; ++i) hex += "1B";
       return hex;
     }() + ">\"\n",
     "0 passed, 0 failed, 1 skipped",
     // 23 columns of keyword, a blank, two double quotes, 60 times "<1B>"
     "skipped {PPD}: line longer than a PPD reader takes (*JCLBegin would be a line of 266 characters in a PPD taken "
     "out of the file, longer than the 255 a PPD reader takes)"},
};

std::string CaseName(const testing::TestParamInfo<std::tuple<Layout, SkipCase>>& info) {
  return std::string(ProfileName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).label;
}

class Roundtrip : public testing::TestWithParam<std::tuple<Layout, SkipCase>> {};

TEST_P(Roundtrip, SkipsOnlyWhatPpdSyntaxCannotSay) {
  const auto& [layout, c] = GetParam();
  TempDir dir;
  const std::string ppd = dir / "test.ppd";
  WriteText(ppd, Ppd(c.extra));
  const RunResult r = Paktool({"roundtrip", "--profile", ProfileName(layout), "--program", testkit::ProgramFor(layout), ppd});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  ASSERT_FALSE(r.out.empty());
  const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
  EXPECT_EQ(last, c.last + "\n") << r.out;
  std::string skip = c.skip;
  if (const size_t at = skip.find("{PPD}"); at != std::string::npos) skip.replace(at, 5, ppd);
  if (skip.empty()) {
    EXPECT_EQ(r.out.find("\nskipped "), std::string::npos) << r.out;
  } else if (skip.find("...") == std::string::npos) {
    EXPECT_NE(r.out.find("\n" + skip + "\n"), std::string::npos) << r.out;
  } else {
    const size_t gap = skip.find("...");
    const size_t head = r.out.find("\n" + skip.substr(0, gap));
    ASSERT_NE(head, std::string::npos) << r.out;
    const size_t end = r.out.find('\n', head + 1);
    const std::string line = r.out.substr(head + 1, end - head - 1);
    const std::string tail = skip.substr(gap + 3);
    EXPECT_TRUE(line.size() > gap + tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
                line.find_first_not_of("0123456789", gap) == line.size() - tail.size())
        << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Roundtrip,
                         testing::Combine(testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                                          testing::ValuesIn(kCases)),
                         CaseName);

// A PPD with one loss of each sort a lossy compile takes from the listing:
// the custom choice of a custom option, a translation that code page 850
// cannot hold, code with an odd number of double quotes, a JCL string too
// long for a listing line, constraint pairs past choice 31, a default page
// size that names no entry (its geometry must stay) and a constraint on an
// option that is no UI option.
std::string EveryLoss() {
  std::string ppd =
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageVersion: English\n*LanguageEncoding: WindowsANSI\n"
      "*ModelName: \"Lossy\"\n*ShortNickName: \"Lossy\"\n*NickName: \"Lossy\"\n*PCFileName: \"LOSSY.PPD\"\n"
      "*LanguageLevel: \"2\"\n"
      "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: Unknown\n"
      "*PageSize A4/A4: \"<</PageSize [595 842]>>setpagedevice\"\n"
      "*PageSize Letter/Letter: \"<</PageSize [612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
      "*DefaultImageableArea: Letter\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
      "*ImageableArea Letter/Letter: \"18 18 594 774\"\n"
      "*DefaultPaperDimension: Letter\n*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/Letter: \"612 792\"\n"
      "*OpenUI *Tone/Tone in \x80: PickOne\n*OrderDependency: 20 AnySetup *Tone\n*DefaultTone: Warm\n"
      "*Tone Warm/Warm: \"1 settone\"\n*Tone Odd/Odd: (x): \"2 settone\"\n*CloseUI: *Tone\n"
      "*OpenUI *Stamp/Stamp: PickOne\n*OrderDependency: 30 AnySetup *Stamp\n*DefaultStamp: None\n"
      "*Stamp None/No stamp: \"0 stamp\"\n*CloseUI: *Stamp\n"
      "*CustomStamp True/Own text: \"stamptext\"\n*ParamCustomStamp Text/Text: 1 string 0 32\n"
      "*OpenUI *Tray/Tray: PickOne\n*OrderDependency: 40 AnySetup *Tray\n*DefaultTray: T0\n";
  for (int i = 0; i < 34; ++i) ppd += "*Tray T" + std::to_string(i) + "/Tray " + std::to_string(i) + ": \"" + std::to_string(i) + " settray\"\n";
  ppd += "*CloseUI: *Tray\n*UIConstraints: *Tone Warm *Tray\n*UIConstraints: *Tray *Tone Warm\n"
         "*UIConstraints: *Tone Warm *Stapler\n*JCLToPSInterpreter: \"<";
  for (int i = 0; i < 60; ++i) ppd += "1B";
  return ppd + ">\"\n";
}

// With --lossy, what the compiler names is taken from the original before
// the comparison, so the PPD passes only when everything else came back.
TEST(RoundtripLossy, ComparesWhatTheCompilerKeeps) {
  TempDir dir;
  const std::string ppd = dir / "lossy.ppd";
  WriteText(ppd, EveryLoss());
  const std::vector<std::string> args = {"roundtrip", "--program", testkit::ProgramFor(Layout::Kestrel)};
  std::vector<std::string> lossy = args;
  lossy.insert(lossy.end(), {"--lossy", ppd});
  const RunResult r = Paktool(lossy);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "1 passed, 0 failed, 0 skipped\n") << r.out;

  std::vector<std::string> strict = args;
  strict.push_back(ppd);
  const RunResult s = Paktool(strict);
  EXPECT_NE(s.out.find("\nskipped " + ppd + ": code with an odd number of double quotes; translation that code page 850 "
                       "cannot hold; custom option; default that names no entry; constraint on a choice above 31; "
                       "constraint on a non-UI option; line longer than a PPD reader takes ("),
            std::string::npos)
      << s.out;
  EXPECT_EQ(s.out.substr(s.out.rfind('\n', s.out.size() - 2) + 1), "0 passed, 0 failed, 1 skipped\n") << s.out;
}

// The compiler's account of that PPD names every thing it leaves out.
TEST(RoundtripLossy, TheCompilerNamesEachLoss) {
  TempDir dir;
  const std::string ppd = dir / "lossy.ppd";
  WriteText(ppd, EveryLoss());
  const RunResult r = Paktool({"compile", "--lossy", "-v", "-o", dir / "out.pak", ppd});
  EXPECT_EQ(r.status, 0);
  // Each on the line that gives it.
  const std::string p = "paktool: " + ppd;
  EXPECT_EQ(r.err,
            p + ": 8 things left out\n" +
                p + ":26: left out: the choice *Tone Odd: its code holds an odd number of double quotes, which a PPD "
                    "taken out of the file could not give back between its own quotes; the choice is left out\n" +
                p + ":22: left out: the translation \"Tone in \xE2\x82\xAC\" of *Tone holds a character that code page "
                    "850 lacks; the translation is left out\n" +
                p + ":33: left out: *Stamp Custom is the choice of a custom option, whose parameters the block has no "
                    "field for; the choice is left out\n" +
                p + ":12: left out: *DefaultPageSize: \"Unknown\" names no entry of its UI block; Letter is stored as "
                    "the default\n" +
                p + ":73: left out: *UIConstraints: *Tone Warm *Tray: a constraint mask names choices 0 to 31 only, "
                    "not *Tray T32 (choice 32), *Tray T33 (choice 33); the pairs with them are left out\n" +
                p + ":74: left out: *UIConstraints: *Tray *Tone Warm: a constraint mask names choices 0 to 31 only, "
                    "not *Tray T32 (choice 32), *Tray T33 (choice 33); the pairs with them are left out\n" +
                p + ":75: left out: *UIConstraints: *Tone Warm *Stapler: constrains *Stapler, which is no UI option\n" +
                p + ":76: left out: *JCLToPSInterpreter would be a line of 266 characters in a PPD taken out of the "
                    "file, longer than the 255 a PPD reader takes; it is left out\n" +
                "paktool: " + dir / "out.pak" + ": 1 printer written, 1 of them with things left out\n");
  // The geometry of the default page stays.
  const std::string listing = Inspect(Layout::Kestrel, dir / "out.pak", "P").out;
  EXPECT_NE(listing.find("*PaperDimension Letter"), std::string::npos) << listing;
}

}  // namespace
}  // namespace paktoolkit
