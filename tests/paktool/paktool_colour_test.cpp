// The one decision of colour (dump, check and compile's account), on a
// terminal and off it, and check's severity words in colour.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "paktool/colour.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

// An environment variable set (or unset) for the test's span.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // A variable that was unset is unset again and not left empty. The destructor also runs when an
  // ASSERT leaves the test early.
  ~Env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the variable a second time, perhaps over a later change.
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  // Without a value the variable was unset, which differs from set but empty.
  std::optional<std::string> old_;
};

// The terminal side of a new pseudo-terminal, as a stream.
class Terminal {
 public:
  Terminal() {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The other side can be opened only after grantpt and unlockpt. If a step fails, stream_ stays
    // null and the test asserts on that.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      stream_ = std::fopen(ptsname(master_), "w");
  }
  // The master stays open as long as the stream is in use and is closed after it.
  ~Terminal() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  FILE* stream() const { return stream_; }

 private:
  int master_ = -1;
  FILE* stream_ = nullptr;
};

struct AutoCase {
  const char* label;
  const char* noColor;  // nullptr: unset
  const char* term;
  bool color;
};

// NO_COLOR counts only when it is not empty. An unset TERM does not prevent colour; "dumb" does.
const AutoCase kAutoCases[] = {
    {"Terminal", nullptr, "xterm", true},
    {"NoTerm", nullptr, nullptr, true},
    {"EmptyNoColor", "", "xterm", true},
    {"NoColor", "1", "xterm", false},
    {"DumbTerminal", nullptr, "dumb", false},
};

class ColorAuto : public testing::TestWithParam<AutoCase> {};

TEST_P(ColorAuto, ColoursATerminalUnlessTheEnvironmentSaysNo) {
  const AutoCase& c = GetParam();
  Terminal terminal;
  ASSERT_NE(terminal.stream(), nullptr);
  const Env noColor("NO_COLOR", c.noColor);
  const Env term("TERM", c.term);
  // Starting from the opposite of the expected value catches a call that succeeds without setting
  // color.
  bool color = !c.color;
  ASSERT_TRUE(ColorWanted("auto", terminal.stream(), &color));
  EXPECT_EQ(color, c.color);
  // always and never are what they say, on a terminal or not.
  ASSERT_TRUE(ColorWanted("always", terminal.stream(), &color));
  EXPECT_TRUE(color);
  // These words outrank the environment as well: "always" colours in the NoColor case and "never"
  // does not colour in the Terminal case.
  ASSERT_TRUE(ColorWanted("never", terminal.stream(), &color));
  EXPECT_FALSE(color);
}

INSTANTIATE_TEST_SUITE_P(Environments, ColorAuto, testing::ValuesIn(kAutoCases),
                         [](const testing::TestParamInfo<AutoCase>& p) { return std::string(p.param.label); });

TEST(Color, AutoLeavesAFileUncoloured) {
  // With these two settings a terminal would be coloured, so the file is the only reason left for
  // false.
  const Env term("TERM", "xterm");
  const Env noColor("NO_COLOR", nullptr);
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  bool color = true;
  ASSERT_TRUE(ColorWanted("auto", file, &color));
  EXPECT_FALSE(color);
  // An unknown word is told by the return value, which the caller has to check before using color.
  EXPECT_FALSE(ColorWanted("sometimes", file, &color));
  std::fclose(file);
}

TEST(Color, SeverityWordsTakeTheirColours) {
  // 31 is red, 33 yellow and 36 cyan, and 0 resets. A word takes its colour with or without its
  // colon, and the colon is painted with it.
  EXPECT_EQ(SeverityWord("error:", true), "\033[31merror:\033[0m");
  EXPECT_EQ(SeverityWord("warning", true), "\033[33mwarning\033[0m");
  EXPECT_EQ(SeverityWord("left out:", true), "\033[33mleft out:\033[0m");
  EXPECT_EQ(SeverityWord("note:", true), "\033[36mnote:\033[0m");
  EXPECT_EQ(SeverityWord("error:", false), "error:");
}

// A printer name with trailing blanks is a warning, and its control bytes
// an error; --color paints each finding's severity word.
TEST(CheckColor, PaintsErrorRedAndWarningYellow) {
  testkit::PakSpec spec;
  spec.printers.push_back(testkit::PrinterSpec{"Alpha  ", SoundBlock(Layout::Kestrel).Build()});
  // A hex escape runs on over every hex digit that follows. It ends here because 't' is none; a
  // letter from a to f would be taken into it.
  spec.printers.push_back(testkit::PrinterSpec{"Be\x01ta", SoundBlock(Layout::Kestrel).Build()});
  testkit::TempFile f(testkit::BuildPak(spec));
  const testkit::RunResult plain = RunPaktool({"check", f.path()});
  const testkit::RunResult r = RunPaktool({"check", "--color=always", f.path()});
  EXPECT_EQ(r.status, plain.status);
  // The expected text is made from the uncoloured output, so the test does not depend on the
  // wording of the findings. The ": " on both sides leaves the counts in the summary unpainted.
  std::string expected = plain.out;
  for (const auto& [word, painted] : {std::pair<std::string, std::string>{": warning: ", ": \033[33mwarning\033[0m: "},
                                      {": error: ", ": \033[31merror\033[0m: "}})
    for (size_t at = 0; (at = expected.find(word, at)) != std::string::npos; at += painted.size())
      expected.replace(at, word.size(), painted);
  // Fails if neither severity word occurred, in which case the comparison below would prove
  // nothing.
  EXPECT_NE(expected, plain.out);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(RunPaktool({"check", "--color=never", f.path()}).out, plain.out);
  // The output is captured and is no terminal, so auto leaves it plain.
  EXPECT_EQ(RunPaktool({"check", "--color=auto", f.path()}).out, plain.out);
  const testkit::RunResult bad = RunPaktool({"check", "--color=sometimes", f.path()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "paktool: check: unknown --color 'sometimes' (auto, always, never); try 'paktool check --help'\n");
}

}  // namespace
