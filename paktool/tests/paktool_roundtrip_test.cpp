// paktool roundtrip's skip rule: it skips only what PPD syntax cannot say.
#include <gtest/gtest.h>

#include "paktool_run.h"
#include "paktool_test_support.h"

namespace paktest {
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
     "skipped {PPD}: listing line longer than a PPD reader takes (*JCLBegin would be a listing line of 266 "
     "characters, longer than the 255 a PPD reader takes; it is left out)"},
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
  const RunResult r = Paktool({"roundtrip", "--profile", ProfileName(layout), "--program", testpak::ProgramFor(layout), ppd});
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

}  // namespace
}  // namespace paktest
