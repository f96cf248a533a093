// Every help text in one form: within 80 columns, options written as
// "-l, --layout NAME" with their text in a column of their own, and a
// paragraph on the exit status.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

const std::vector<std::string> kCommands = {"info",      "check", "json",    "diff",   "extract",
                                            "dump",      "html",  "compile", "roundtrip", "add",
                                            "replace",   "remove", "rename", "merge"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Help : public testing::TestWithParam<std::string> {};

TEST_P(Help, FitsEightyColumnsInOneFormWithItsExitStatus) {
  const testkit::RunResult r = RunPaktool({GetParam(), "--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  // An option line: two blanks, the short form or four blanks, the long
  // form, its argument after a blank (an optional one as [=WHEN]), then at
  // least two blanks before its text (or the end of the line, when the text
  // goes below).
  const std::regex option(R"(^  (-[A-Za-z0-9], |    )--[a-z][a-z-]*( [A-Z][A-Za-z0-9.]*|\[=[A-Z]+\])?(  +\S.*)?$)");
  bool exitStatus = false;
  for (const std::string& line : Lines(r.out)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line.rfind("  -", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, option)) << line;
    }
    if (line.rfind("Exit status", 0) == 0) exitStatus = true;
  }
  EXPECT_TRUE(exitStatus) << r.out;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Help, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(Help, TheProgramsOwnFitsEightyColumnsWithItsExitStatus) {
  const testkit::RunResult r = RunPaktool({"--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  bool exitStatus = false;
  for (const std::string& line : Lines(r.out)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line.rfind("Exit status", 0) == 0) exitStatus = true;
  }
  EXPECT_TRUE(exitStatus) << r.out;
}

}  // namespace
