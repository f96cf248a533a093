// The conventions every command keeps: --help and --version, unknown
// options and commands named in the error, a missing operand, "-" for
// standard input and "--" before an operand that starts with '-'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paktool_test_support.h"

using namespace paktest;

namespace {

// The tests of the Command suite run once for each name here, so a command added to the list is
// held to all of these conventions.
const std::vector<std::string> kReadingCommands = {"info", "check", "json", "extract", "dump"};
const std::string kVersionLine = std::string("paktool ") + KESTREL_VERSION + "\n";

class Command : public testing::TestWithParam<std::string> {};

TEST_P(Command, HelpGoesToStandardOutput) {
  const testpak::RunResult r = RunPaktool({GetParam(), "--help"});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 can match only at the very start, so this tests that the output begins
  // with the usage line.
  EXPECT_EQ(r.out.rfind("Usage: paktool " + GetParam() + " [OPTION]...", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_P(Command, VersionIsTheProgramsLine) {
  const testpak::RunResult r = RunPaktool({GetParam(), "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kVersionLine);
}

// Covers a long and a short option. The message must name the option as it was typed, and nothing
// may reach standard output, so a script that reads the output gets no partial result.
TEST_P(Command, AnUnknownOptionIsNamed) {
  const testpak::RunResult r = RunPaktool({GetParam(), "--bogus", "x.pak"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "paktool: " + GetParam() + ": unknown option '--bogus'; try 'paktool " + GetParam() + " --help'\n");
  const testpak::RunResult s = RunPaktool({GetParam(), "-Z", "x.pak"});
  EXPECT_EQ(s.err, "paktool: " + GetParam() + ": unknown option '-Z'; try 'paktool " + GetParam() + " --help'\n");
}

TEST_P(Command, AMissingFileIsSaid) {
  const testpak::RunResult r = RunPaktool({GetParam()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: " + GetParam() + ": no FILE given; try 'paktool " + GetParam() + " --help'\n");
}

// The shell supplies the redirection. The "sh" after the script is its $0, so the directory is $1,
// the program $2, the command $3 and the sample $4. It changes directory first so that files a
// command writes to its working directory land in the temporary one, and exec makes the status the
// program's own.
TEST_P(Command, ReadsStandardInputForADash) {
  const std::string sample = std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak";
  const testpak::TempFile dir(Bytes{});
  const testpak::RunResult r =
      testpak::RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" \"$3\" - < \"$4\"", "sh", dir.dir(), PAKTOOL_BIN,
                                      GetParam(), sample});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.out.empty());
}

// The file's name begins with '-' and is given without a directory, so only the "--" before it
// keeps it from being read as options.
TEST_P(Command, DoubleDashEndsTheOptions) {
  testpak::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}), "-x.pak");
  const testpak::RunResult r =
      testpak::RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" \"$3\" -- -x.pak", "sh", f.dir(), PAKTOOL_BIN,
                                      GetParam()});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The command's name becomes the last part of the test's name, so a failure shows which command
// broke. GoogleTest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Reading, Command, testing::ValuesIn(kReadingCommands),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// Looks for each name at the start of an indented line with a blank after it, so a command that is
// only mentioned in another one's description does not count.
TEST(Program, HelpListsEveryCommand) {
  const testpak::RunResult r = RunPaktool({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* c : {"info", "check", "json", "extract", "dump", "compile", "roundtrip", "add", "replace", "remove",
                        "rename", "merge"})
    EXPECT_NE(r.out.find(std::string("\n  ") + c + " "), std::string::npos) << c;
}

TEST(Program, VersionIsOneLine) { EXPECT_EQ(RunPaktool({"--version"}).out, kVersionLine); }

TEST(Program, AnUnknownCommandIsNamed) {
  const testpak::RunResult r = RunPaktool({"frobnicate"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: unknown command 'frobnicate'; try 'paktool --help'\n");
}

// A directory stands in for a file that cannot be read. The status is 2, apart from the 1 of a
// usage error, and the reason is the system's own text.
TEST(Program, AFileThatCannotBeOpenedGivesTheHostsReason) {
  const testpak::TempFile dir(Bytes{});
  const testpak::RunResult r = RunPaktool({"info", dir.dir()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "paktool: " + dir.dir() + ": Is a directory\n");
}

// dump: the parts, labelled from the start of the file.
TEST(Dump, TheHeaderAsATable) {
  testpak::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}));
  // 20 bytes make one full row and one of 4, so the test also shows that a short row is filled
  // with blanks in both columns and the frame stays straight.
  const testpak::RunResult r = RunPaktool({"dump", "--header", "--length", "20", f.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "         +------------------------------------------------+----------------+\n"
            "         |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "+--------+------------------------------------------------+----------------+\n"
            "|00000000|49 42 4D 20 44 44 50 41 4B 20 56 31 2E 32 00 00 |IBM DDPAK V1.2..|\n"
            "|00000010|00 00 00 00                                     |....            |\n"
            "+--------+------------------------------------------------+----------------+\n"
            "         |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "         +------------------------------------------------+----------------+\n");
}

// A file over 64 KiB: the labels keep their eight digits past 0xFFFF and the
// frame stays whole; every byte outside 0x20 to 0x7E is '.'.
TEST(Dump, TheFrameHoldsAcross0x10000AndOnlyPrintableAsciiIsShown) {
  Bytes block = SoundBlock(Layout::Kestrel).Build();
  // 0x11000 is 69632, so the block alone is longer than 64 KiB and the offsets dumped below lie
  // inside the file.
  block.resize(0x11000, 0);  // the information segment runs on
  Bytes file = PakOf(Layout::Kestrel, {block});
  // The bytes 0x70 to 0x8F lie across offset 0x10000, 16 on each side. They also cross the end of
  // printable ASCII: 0x7E is shown as '~', and '.' stands for 0x7F and everything after it.
  for (int i = 0; i < 32; ++i) file[0xFFF0 + i] = static_cast<uint8_t>(0x70 + i);
  testpak::TempFile f(file);
  const testpak::RunResult r = RunPaktool({"dump", "-o", "0xFFF0", "-n", "32", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "         +------------------------------------------------+----------------+\n"
            "         |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "+--------+------------------------------------------------+----------------+\n"
            "|0000FFF0|70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F |pqrstuvwxyz{|}~.|\n"
            "|00010000|80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F |................|\n"
            "+--------+------------------------------------------------+----------------+\n"
            "         |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "         +------------------------------------------------+----------------+\n");
  // The whole file: every line as wide as the frame.
  const testpak::RunResult whole = RunPaktool({"dump", f.path()});
  EXPECT_EQ(whole.status, 0) << whole.err;
  size_t lines = 0;
  // A line is 76 characters: 8 of label, 48 of hexadecimal, 16 of text and 4 bars. The loop counts
  // lines by their newlines, so a last line without one would be missed and the count below would
  // fail.
  for (size_t at = 0, nl; (nl = whole.out.find('\n', at)) != std::string::npos; at = nl + 1, ++lines)
    ASSERT_EQ(nl - at, 76u) << whole.out.substr(at, nl - at);
  // The frame has three lines above the rows and three below. Adding 15 rounds up to whole rows:
  // 20 bytes give 35 / 16 = 2.
  EXPECT_EQ(lines, 6 + (file.size() + 15) / 16);
}

TEST(Dump, APrintersBlockIsLabelledFromTheFilesStart) {
  testpak::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}));
  // The block starts at 52 + 56 = 0x6C; from offset 2 on, 3 bytes of iPpm and lFreeVM (all 0).
  const testpak::RunResult r = RunPaktool({"dump", "-p", "printer 0", "-o", "2", "-n", "3", f.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("|0000006E|00 00 00                                        |...             |\n"), std::string::npos)
      << r.out;
  // The hex form puts a blank after every byte, the last one too, and no newline at the end; the
  // raw form gives the bytes alone. The long and short spellings of the format option are each
  // used once.
  const testpak::RunResult x = RunPaktool({"dump", "--directory", "-n", "6", "--format", "hex", f.path()});
  EXPECT_EQ(x.out, "50 72 69 6E 74 65 ");  // "Printe"
  const testpak::RunResult d = RunPaktool({"dump", "--directory", "-n", "6", "-f", "raw", f.path()});
  EXPECT_EQ(d.out, "Printe");
}

// The two messages differ on purpose: an unknown printer is a matter of the file and names its
// path, while an unknown format is a matter of usage, so it names the command, lists the choices
// and points to --help.
TEST(Dump, AnUnknownPrinterOrFormatIsSaid) {
  testpak::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}));
  const testpak::RunResult r = RunPaktool({"dump", "-p", "nobody", f.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: " + f.path() + ": no printer named 'nobody'\n");
  const testpak::RunResult g = RunPaktool({"dump", "-f", "octal", f.path()});
  EXPECT_EQ(g.err, "paktool: dump: unknown format 'octal' (table, hex, raw); try 'paktool dump --help'\n");
}

}  // namespace
