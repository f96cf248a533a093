// --help, -h, -? and --version of the three programs, and that they are
// options only when they stand alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/test_support.h"

using namespace testkit;

namespace {

// Compared byte for byte with each program's output. The syntax line says kestrel in the expected
// text for the other two programs as well.
const char kUsage[] =
    "Fenwright version 0.2\n"
    "Syntax: kestrel <pakfile> [<action>]\n"
    "\n"
    "Supported actions:\n"
    "\n"
    " L              List printers in driver PAK file <pakfile> (default)\n"
    "\n"
    " P \"<printer>\"  Generate a PIN-compatible PPD listing for <printer>\n"
    " R \"<printer>\"  View data for <printer> in a form optimized for readability\n"
    " V \"<printer>\"  View data for <printer>, formatted by its internal structure\n"
    "\n"
    " B \"<printer>\"  Dump binary data for <printer> in combined (raw/hex) format\n"
    " D \"<printer>\"  Dump binary data for <printer> as raw bytes\n"
    " X \"<printer>\"  Dump binary data for <printer> as hexadecimal bytes\n"
    "\n"
    "All output is to STDOUT.\n";

constexpr Layout kLayouts[] = {Layout::Kestrel, Layout::Plover, Layout::Bittern};

// GoogleTest appends this to the test names, so the names of the programs must be distinct and
// made of letters, digits or underscores.
std::string LayoutName(const testing::TestParamInfo<Layout>& info) { return ProgramName(info.param); }

class EachProgram : public testing::TestWithParam<Layout> {};

// Runs each TEST_P below once per layout, so a new layout is covered once it is added to kLayouts.
INSTANTIATE_TEST_SUITE_P(Programs, EachProgram, testing::ValuesIn(kLayouts), LayoutName);

TEST_P(EachProgram, HelpOptionsAndNoArgumentPrintTheUsageText) {
  const std::vector<std::vector<std::string>> commandLines = {{"--help"}, {"-h"}, {"-?"}, {}};
  for (const auto& args : commandLines) {
    // The last command line is empty, and args[0] on an empty vector would be undefined behaviour,
    // hence the test first.
    SCOPED_TRACE(args.empty() ? "(no argument)" : args[0]);
    const RunResult r = RunProgram(ProgramFor(GetParam()), args);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// The one test that spells out the profile table (src/profiles/*.def): every
// other test takes the programs' names and signatures from it.
TEST_P(EachProgram, VersionNamesTheBuild) {
  const char* expected = nullptr;
  // Without a default branch, a compiler that checks enum switches can point out a layout that was
  // added but has no expected text here.
  switch (GetParam()) {
    case Layout::Kestrel: expected = "kestrel 0.2 (signature \"IBM DDPAK V1.2\", 152-byte DESPPD)\n"; break;
    case Layout::Plover: expected = "plover 0.2 (signature \"IBM DDPAK V1.0\", 150-byte DESPPD)\n"; break;
    // Shares its signature with plover, so the size of the DESPPD, 144 against 150 bytes, is what
    // tells the two builds apart apart from the name.
    case Layout::Bittern: expected = "bittern 0.2 (signature \"IBM DDPAK V1.0\", 144-byte DESPPD)\n"; break;
  }
  const RunResult r = RunProgram(ProgramFor(GetParam()), {"--version"});
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// With anything after it, or spelt any other way, an option is a file name.
TEST_P(EachProgram, OptionsThatDoNotStandAloneAreFileNames) {
  // The output is the message for a missing file, so these names must not exist in the directory
  // the tests run in.
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"--help", "L"}, "The file \"--help\" was not found.\nError reading file (error 2)\n"},
      {{"-h", "V", "Some Printer"}, "The file \"-h\" was not found.\nError reading file (error 2)\n"},
      {{"--version", "X"}, "The file \"--version\" was not found.\nError reading file (error 2)\n"},
      {{"--HELP"}, "The file \"--HELP\" was not found.\nError reading file (error 2)\n"},
      {{"-H"}, "The file \"-H\" was not found.\nError reading file (error 2)\n"},
      {{"--version="}, "The file \"--version=\" was not found.\nError reading file (error 2)\n"},
      {{"-help"}, "The file \"-help\" was not found.\nError reading file (error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult r = RunProgram(ProgramFor(GetParam()), c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    // The exit status is the same number as the error in the text, 2 for a file that was not
    // found.
    EXPECT_EQ(r.status, 2);
  }
}

// Runs in another working directory for the length of a scope.
class InDirectory {
 public:
  // The old directory must be saved before the change, and the order of the two operands ensures
  // it. If either call fails the constructor throws, and the destructor does not run on an
  // unfilled path.
  explicit InDirectory(const std::string& dir) {
    if (getcwd(old_, sizeof old_) == nullptr || chdir(dir.c_str()) != 0) throw std::runtime_error("chdir " + dir);
  }
  // A destructor has no good way to report a failure, so the result is discarded on purpose.
  ~InDirectory() { (void)chdir(old_); }

 private:
  char old_[PATH_MAX];
};

// The file is declared before the directory change, so on leaving the test the old working
// directory is restored first and the temporary one removed after. ProgramFor's path has to work
// from the changed directory too.
TEST_P(EachProgram, AFileNamedLikeAnOptionIsReadThroughItsPath) {
  PakSpec pak;
  pak.signature = SignatureOf(GetParam());
  pak.printers.push_back({.name = "Help Printer", .data = {0x41, 0x42, 0x43, 0x44}});
  const TempFile file(BuildPak(pak), "--help");
  const InDirectory here(file.dir());

  const RunResult listing = RunProgram(ProgramFor(GetParam()), {"./--help"});
  // One record gives 52 + 56 = 108, or 0x6C, as the offset of the block.
  EXPECT_EQ(listing.out, pak.signature +
                             "\n"
                             "==============\n"
                             "1 printers defined:\n"
                             " - Help Printer (offset 0x6C, 4 bytes, flags=0x0)\n");
  EXPECT_EQ(listing.status, 0);

  const RunResult hex = RunProgram(ProgramFor(GetParam()), {"./--help", "X", "help printer"});
  // Each byte is followed by a space, the last one included, and no line feed is written.
  EXPECT_EQ(hex.out, "41 42 43 44 ");
  EXPECT_EQ(hex.status, 0);

  // Alone, the same word is still the option, whatever lies in the directory.
  const RunResult help = RunProgram(ProgramFor(GetParam()), {"--help"});
  EXPECT_EQ(help.out, kUsage);
  EXPECT_EQ(help.status, 0);
}

}  // namespace
