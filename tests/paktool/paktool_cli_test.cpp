// The conventions every command keeps: --help and --version, unknown
// options and commands named in the error, a missing operand, "-" for
// standard input and "--" before an operand that starts with '-'.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kestrel_version.h"
#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

// Every command here must work with a single FILE operand and no required option, because the
// tests for "-" and "--" run each one that way. compile, which needs -o, or diff, which takes two
// files, would fail them.
const std::vector<std::string> kReadingCommands = {"info", "check", "json", "extract", "dump", "html"};
// Built from KESTREL_VERSION, so a new version needs no change here. The newline belongs to the
// expected text because the tests compare the whole output.
const std::string kVersionLine = std::string("paktool ") + KESTREL_VERSION + "\n";

// The parameter is the command's name. It serves both as the first argument and as a part of the
// expected messages, so one test body holds for each command.
class Command : public testing::TestWithParam<std::string> {};

TEST_P(Command, HelpGoesToStandardOutput) {
  const testkit::RunResult r = RunPaktool({GetParam(), "--help"});
  EXPECT_EQ(r.status, 0);
  // rfind with a start of 0 can match only at index 0, so this asks whether the output starts with
  // the usage line. The rest of the help may change freely.
  EXPECT_EQ(r.out.rfind("Usage: paktool " + GetParam() + " [OPTION]...", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_P(Command, VersionIsTheProgramsLine) {
  const testkit::RunResult r = RunPaktool({GetParam(), "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kVersionLine);
}

TEST_P(Command, AnUnknownOptionIsNamed) {
  // x.pak need not exist: the message is about the option alone, with the status of a usage error.
  // Nothing may reach standard output, where a caller would take it for a result.
  const testkit::RunResult r = RunPaktool({GetParam(), "--bogus", "x.pak"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "paktool: " + GetParam() + ": unrecognized option '--bogus'; try 'paktool " + GetParam() + " --help'\n");
  // The wording differs by form: a long option is quoted with its dashes, a short one as its bare
  // letter.
  const testkit::RunResult s = RunPaktool({GetParam(), "-Z", "x.pak"});
  EXPECT_EQ(s.err, "paktool: " + GetParam() + ": invalid option -- 'Z'; try 'paktool " + GetParam() + " --help'\n");
}

TEST_P(Command, AMissingFileIsSaid) {
  // No operand is an error and does not mean standard input; that has to be asked for with "-".
  const testkit::RunResult r = RunPaktool({GetParam()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: " + GetParam() + ": no FILE given; try 'paktool " + GetParam() + " --help'\n");
}

TEST_P(Command, ReadsStandardInputForADash) {
  const std::string sample = std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak";
  // The empty file is made only for its directory. The command runs there, so whatever it writes
  // under a relative name stays out of the test's own working directory.
  const testkit::TempFile dir(Bytes{});
  // The first word after the script becomes $0, so "sh" fills that place and the directory,
  // program, command and sample are $1 to $4. Passed this way and quoted, paths with blanks stay
  // whole. exec makes the status paktool's own. The redirection is opened after the cd, so the
  // sample's path must be absolute, and PAKTOOL_BIN must not depend on the working directory
  // either.
  const testkit::RunResult r =
      testkit::RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" \"$3\" - < \"$4\"", "sh", dir.dir(), PAKTOOL_BIN,
                                      GetParam(), sample});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.out.empty());
}

TEST_P(Command, DoubleDashEndsTheOptions) {
  // The name has to start with '-' as the command sees it. An absolute path starts with '/', so
  // the test changes into the directory and gives the bare name; without "--" it would be read as
  // the option -x.
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}), "-x.pak");
  const testkit::RunResult r =
      testkit::RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" \"$3\" -- -x.pak", "sh", f.dir(), PAKTOOL_BIN,
                                      GetParam()});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The generator makes the command's name the end of the test's name. GoogleTest takes only
// letters, digits and underscores there, which a new entry must respect.
INSTANTIATE_TEST_SUITE_P(Reading, Command, testing::ValuesIn(kReadingCommands),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

TEST(Program, HelpListsEveryCommand) {
  const testkit::RunResult r = RunPaktool({"--help"});
  EXPECT_EQ(r.status, 0);
  // The newline and two blanks before the name and the blank after it tie the match to the start
  // of a line of the list, so a command merely mentioned in a description does not count.
  for (const char* c : {"info", "check", "json", "diff", "extract", "dump", "html", "compile", "roundtrip", "add", "replace",
                        "remove", "rename", "merge"})
    EXPECT_NE(r.out.find(std::string("\n  ") + c + " "), std::string::npos) << c;
}

TEST(Program, VersionIsOneLine) { EXPECT_EQ(RunPaktool({"--version"}).out, kVersionLine); }

TEST(Program, AnUnknownCommandIsNamed) {
  // The word is near no command, so the message falls back to the general help and suggests no
  // name.
  const testkit::RunResult r = RunPaktool({"frobnicate"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: unknown command 'frobnicate'; try 'paktool --help'\n");
}

TEST(Program, AFileThatCannotBeOpenedGivesTheHostsReason) {
  const testkit::TempFile dir(Bytes{});
  // A directory exists but cannot be read as a file, so the reason is the system's text for that
  // and not "No such file or directory". Status 2 sets a failure to read apart from a usage error,
  // which is 1.
  const testkit::RunResult r = RunPaktool({"info", dir.dir()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "paktool: " + dir.dir() + ": Is a directory\n");
}

// dump: the parts, labelled from the start of the file.
TEST(Dump, TheHeaderAsATable) {
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}));
  // 20 bytes are one full line of 16 and one of 4. The short line must keep the frame: its 12
  // absent pairs become 36 blanks and its text column gets 12 more.
  const testkit::RunResult r = RunPaktool({"dump", "--header", "--length", "20", f.path()});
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
  // The block is lengthened before PakOf builds the file, so the file is made around the larger
  // size. 0x11000 bytes of block alone carry it past offset 0x10000.
  Bytes block = SoundBlock(Layout::Kestrel).Build();
  block.resize(0x11000, 0);  // the information segment runs on
  Bytes file = PakOf(Layout::Kestrel, {block});
  // The pattern goes into the finished file and not into the block, because dump counts -s from
  // the file's start. It runs from 0x70 at 0xFFF0 to 0x8F at 0x1000F: 0x7E is the last byte shown
  // as itself, 0x7F at 0xFFFF is already '.', and 0x80 falls on 0x10000. The byte 0x7C shows as
  // '|', so the frame cannot be checked by looking for bars.
  for (int i = 0; i < 32; ++i) file[0xFFF0 + i] = static_cast<uint8_t>(0x70 + i);
  testkit::TempFile f(file);
  const testkit::RunResult r = RunPaktool({"dump", "-s", "0xFFF0", "-n", "32", f.path()});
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
  const testkit::RunResult whole = RunPaktool({"dump", f.path()});
  EXPECT_EQ(whole.status, 0) << whole.err;
  size_t lines = 0;
  // nl - at is the line's length without its newline: 1 + 8 + 1 for the label and its bars, 48 + 1
  // for sixteen pairs, 16 + 1 for the text, 76 in all. ASSERT stops at the first bad line, where
  // EXPECT could report thousands.
  for (size_t at = 0, nl; (nl = whole.out.find('\n', at)) != std::string::npos; at = nl + 1, ++lines)
    ASSERT_EQ(nl - at, 76u) << whole.out.substr(at, nl - at);
  // Three lines of frame above and three below, plus the data lines rounded up. For 20 bytes that
  // is 6 + 35 / 16 = 8, the number of lines in the table of TheHeaderAsATable.
  EXPECT_EQ(lines, 6 + (file.size() + 15) / 16);
}

TEST(Dump, APrintersBlockIsLabelledFromTheFilesStart) {
  // The printer is stored as "Printer 0", as the hint in AnUnknownPrinterOrFormatIsSaid shows, and
  // is asked for below as "printer 0": the search by name ignores case.
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}));
  // The block starts at 52 + 56 = 0x6C; from offset 2 on, 3 bytes of iPpm and lFreeVM (all 0).
  const testkit::RunResult r = RunPaktool({"dump", "-p", "printer 0", "-s", "2", "-n", "3", f.path()});
  EXPECT_EQ(r.status, 0);
  // -s counts from the start of the chosen part, while the label counts from the start of the
  // file: 0x6C + 2 = 0x6E.
  EXPECT_NE(r.out.find("|0000006E|00 00 00                                        |...             |\n"), std::string::npos)
      << r.out;
  const testkit::RunResult x = RunPaktool({"dump", "--directory", "-n", "6", "--format", "hex", f.path()});
  EXPECT_EQ(x.out, "50 72 69 6E 74 65 \n");  // "Printe", as X writes it, and the line's end
  // The raw form adds nothing to the bytes, not even a newline at the end, so its output can be
  // used as data.
  const testkit::RunResult d = RunPaktool({"dump", "--directory", "-n", "6", "-f", "raw", f.path()});
  EXPECT_EQ(d.out, "Printe");
}

TEST(Dump, TheHexFormEndsItsLastLineWhereverItEnds) {
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}));
  // 26 pairs a line, as X writes them; a line of 26 ends in its newline already.
  const struct {
    // A string, because it is passed on as the command's argument.
    const char* length;
    size_t lines;
    // The pairs on the last line; 0 goes only with no line at all. For 27 bytes the first line
    // takes 26 and the second the one left over.
    size_t lastPairs;
  } cases[] = {{"0", 0, 0}, {"1", 1, 1}, {"25", 1, 25}, {"26", 1, 26}, {"27", 2, 1}, {"52", 2, 26}};
  for (const auto& c : cases) {
    const testkit::RunResult x = RunPaktool({"dump", "--header", "-n", c.length, "-f", "hex", f.path()});
    EXPECT_EQ(x.status, 0) << c.length;
    EXPECT_EQ(static_cast<size_t>(std::count(x.out.begin(), x.out.end(), '\n')), c.lines) << c.length;
    // No bytes give no output, not even an empty line. The checks below must be skipped then:
    // back() on an empty string is undefined, and size() - 2 would wrap around.
    if (c.lines == 0) {
      EXPECT_EQ(x.out, "");
      continue;
    }
    EXPECT_EQ(x.out.back(), '\n') << c.length;
    // The search starts one character before the final newline and so finds the one that ends the
    // line before. With a single line there is none, and the last line starts at 0.
    const size_t lastLine = x.out.rfind('\n', x.out.size() - 2);
    const std::string last = x.out.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    // A pair takes three characters, two digits and a blank. In a full line the newline stands in
    // the place of the last blank, giving 78; a shorter line keeps that blank and adds the
    // newline, so 25 pairs give 76.
    EXPECT_EQ(last.size(), c.lastPairs == 26 ? 3 * 26 : 3 * c.lastPairs + 1) << c.length << ": " << last;
  }
}

TEST(Dump, AnUnknownPrinterOrFormatIsSaid) {
  testkit::TempFile f(PakOf(Layout::Kestrel, {SoundBlock(Layout::Kestrel).Build()}));
  // An unknown printer is reported against the file, since only its directory can tell which names
  // exist. An unknown format is reported against the command, with the hint to its help.
  const testkit::RunResult r = RunPaktool({"dump", "-p", "nobody", f.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "paktool: " + f.path() + ": has no printer named \"nobody\"; did you mean \"Printer 0\"?\n");
  const testkit::RunResult g = RunPaktool({"dump", "-f", "octal", f.path()});
  EXPECT_EQ(g.err, "paktool: dump: unknown format 'octal' (table, hex, raw); try 'paktool dump --help'\n");
}

}  // namespace

namespace {

// Bad options in getopt_long's own words, with the hint to the help.
struct OptionCase {
  // Becomes the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // args[0] must be the command: the test builds the expected message from it.
  std::vector<std::string> args;
  std::string reason;  // between "paktool: COMMAND: " and "; try ..."
};

// The files named here need not exist, because the expected message is about the option. An
// abbreviated flag is reported under its full name, so "--warn=yes" gives '--warnings'. An option
// that lacks its argument must come last, or the next word would be taken as its value. "--l" is
// ambiguous because compile has both --lossy and --layout. The unknown layout is worded by the
// program and not by getopt_long, but is framed in the same way.
const OptionCase kOptionCases[] = {
    {"ValueForAFlag", {"check", "--warnings=yes", "x.pak"}, "option '--warnings' doesn't allow an argument"},
    {"ValueForAnAbbreviatedFlag", {"check", "--warn=yes", "x.pak"}, "option '--warnings' doesn't allow an argument"},
    {"ValueForAnEditsFlag", {"remove", "--dry-run=1", "x.pak", "P"}, "option '--dry-run' doesn't allow an argument"},
    {"UnknownLongOption", {"info", "--bogus", "x.pak"}, "unrecognized option '--bogus'"},
    {"UnknownShortOption", {"json", "-Z", "x.pak"}, "invalid option -- 'Z'"},
    {"DumpsOldOffsetLetter", {"dump", "-o", "2", "x.pak"}, "invalid option -- 'o'"},
    {"MissingLongArgument", {"info", "x.pak", "--layout"}, "option '--layout' requires an argument"},
    {"MissingShortArgument", {"dump", "x.pak", "-n"}, "option requires an argument -- 'n'"},
    {"AmbiguousAbbreviation", {"compile", "--l", "x", "-o", "y"}, "option '--l' is ambiguous; possibilities: '--lossy' '--layout'"},
    {"UnknownLayout", {"add", "--layout", "heron", "x.pak", "y.ppd"}, "unknown layout 'heron' (kestrel, plover, bittern)"},
};

class BadOption : public testing::TestWithParam<OptionCase> {};

TEST_P(BadOption, IsSaidInGetoptsWords) {
  const OptionCase& c = GetParam();
  const testkit::RunResult r = RunPaktool(c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The whole of standard error is compared, so a second message or a doubled newline fails as
  // well.
  EXPECT_EQ(r.err, "paktool: " + c.args[0] + ": " + c.reason + "; try 'paktool " + c.args[0] + " --help'\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOption, testing::ValuesIn(kOptionCases),
                         [](const testing::TestParamInfo<OptionCase>& i) { return std::string(i.param.name); });

struct CommandTypo {
  const char* typed;
  // Everything after "; ", so that one field holds a suggestion as well as the fallback to the
  // help.
  const char* hint;
};

TEST(Program, AnUnknownCommandNamesTheNearest) {
  // The typos are a letter left out (chek), neighbours exchanged (remvoe, jsno) and a beginning
  // shared by several commands: "re" starts three names and all three are offered. A word near
  // none gets the hint to the help.
  for (const CommandTypo& c : {CommandTypo{"chek", "did you mean 'check'?"},
                               CommandTypo{"remvoe", "did you mean 'remove'?"},
                               CommandTypo{"jsno", "did you mean 'json'?"},
                               CommandTypo{"re", "did you mean 'replace', 'remove' or 'rename'?"},
                               CommandTypo{"frobnicate", "try 'paktool --help'"}}) {
    const testkit::RunResult r = RunPaktool({c.typed, "x.pak"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("paktool: unknown command '") + c.typed + "'; " + c.hint + "\n");
  }
  // The help command looks up its operand in the same way and gives the same suggestion.
  EXPECT_EQ(RunPaktool({"help", "chek"}).err, "paktool: unknown command 'chek'; did you mean 'check'?\n");
}

TEST(Program, HelpCommandIsTheCommandsHelp) {
  // The two outputs are compared with each other and not with a fixed text, so a change to a
  // command's help needs no change here.
  for (const char* command : {"info", "check", "json", "extract", "dump", "html", "compile", "roundtrip", "add",
                              "replace", "remove", "rename", "merge"}) {
    const testkit::RunResult h = RunPaktool({"help", command});
    const testkit::RunResult d = RunPaktool({command, "--help"});
    EXPECT_EQ(h.status, 0) << command;
    EXPECT_EQ(h.out, d.out) << command;
    EXPECT_EQ(h.err, "");
  }
  EXPECT_EQ(RunPaktool({"help"}).out, RunPaktool({"--help"}).out);
}

// --layout chooses the generation everywhere; compile's and the edits'
// --profile is the same option.
TEST(Layout, ProfileIsLayoutsSynonym) {
  TempDir dir;
  const std::string ppd = Example("fieldfare-lx2100.ppd");
  for (const char* layout : {"kestrel", "plover", "bittern"}) {
    // The same PPD is compiled under each spelling of the option into a file of its own, and the
    // files are then compared byte for byte. The statuses are asserted first, since a comparison
    // of files that were not written would say nothing.
    const testkit::RunResult a = RunPaktool({"compile", "-q", "--layout", layout, "-o", dir / "a.pak", ppd});
    const testkit::RunResult b = RunPaktool({"compile", "-q", "--profile", layout, "-o", dir / "b.pak", ppd});
    const testkit::RunResult c = RunPaktool({"compile", "-q", "-l", layout, "-o", dir / "c.pak", ppd});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(ReadBytes(dir / "a.pak"), ReadBytes(dir / "b.pak")) << layout;
    EXPECT_EQ(ReadBytes(dir / "a.pak"), ReadBytes(dir / "c.pak")) << layout;
    // Finding the printer by its name also shows that a.pak can be read back under the layout it
    // was written with.
    const testkit::RunResult e = RunPaktool({"remove", "-n", "--layout", layout, dir / "a.pak", "Fieldfare LX 2100"});
    EXPECT_EQ(e.status, 0) << e.err;
  }
}

// PAKTOOL_PPD_PROGRAM names the program that runs the commands that compile
// PPDs. Here it is a script that writes its arguments, one a line, and then
// the standard input it was given.
class PpdProgram : public testing::Test {
 protected:
  // The script needs its execute bit to be run by its path. script_ is a member, so the file
  // exists before this body runs.
  PpdProgram() { ::chmod(script_.path().c_str(), 0755); }

  // paktool run with the script as its paktool-ppd, from input.
  testkit::RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    const testkit::TempFile in(Bytes(input.begin(), input.end()), "input");
    // After "sh" as $0 come the program's name, paktool and the input file. They are saved and
    // shifted away, so "$@" holds just the arguments under test. The variable is set for paktool
    // alone and the test's own environment stays as it was. An assignment does not split its
    // value, so $p needs no quotes.
    std::vector<std::string> sh = {"-c", "p=$1; b=$2; i=$3; shift 3; PAKTOOL_PPD_PROGRAM=$p exec \"$b\" \"$@\" < \"$i\"",
                                   "sh", program, PAKTOOL_BIN, in.path()};
    // The arguments must follow the three fixed words, or the shift would drop the wrong ones.
    sh.insert(sh.end(), args.begin(), args.end());
    return testkit::RunProgram("/bin/sh", sh);
  }
  const std::string& script() const { return script_.path(); }

 private:
  // printf repeats its format for each argument, which puts each on its own line. cat then copies
  // standard input, so the output shows exactly what was handed over.
  static constexpr char kScript[] = "#!/bin/sh\nprintf '%s\\n' \"$@\"\ncat\n";
  // sizeof counts the literal's closing NUL, which must not get into the script.
  testkit::TempFile script_{Bytes(kScript, kScript + sizeof kScript - 1), "ppd-program"};
};

TEST_F(PpdProgram, RunsEachCommandThatCompilesPpdsWithItsArgumentsAndStandardInput) {
  for (const char* command : {"compile", "roundtrip", "add", "replace"}) {
    // The script runs in place of the real program, so a.ppd is not read and out.pak is not
    // written. The same arguments can therefore serve commands whose real operands differ.
    const testkit::RunResult r = Run(script(), {command, "-o", "out.pak", "a.ppd"}, "what was typed\n");
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_EQ(r.out, std::string(command) + "\n-o\nout.pak\na.ppd\nwhat was typed\n") << command;
  }
}

TEST_F(PpdProgram, RunsTheHelpOfACommandThatCompilesPpds) {
  const testkit::RunResult r = Run(script(), {"help", "add"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  // "help add" is turned into "add --help" before it is handed over, so the program needs to know
  // only the option.
  EXPECT_EQ(r.out, "add\n--help\n");
}

TEST_F(PpdProgram, GetsTheWholeOfAPpdThatDiffReadFromStandardInput) {
  const std::string ppd = "*PPD-Adobe: \"4.3\"\n*ModelName: \"Typed In\"\n";
  // Standard input can be read only once, and paktool has already read from it when it hands diff
  // over. The operand arrives as "-" all the same, and the text behind it must arrive from its
  // first byte.
  const testkit::RunResult r = Run(script(), {"diff", Example("sample.pak"), "-"}, ppd);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "diff\n" + Example("sample.pak") + "\n-\n" + ppd);
}

TEST_F(PpdProgram, IsNotRunForTheOtherCommands) {
  // The program named does not exist, so any attempt to run it would fail as in
  // ThatCannotBeRunIsSaid. diff belongs here too when both its operands are pak files.
  const testkit::RunResult r = Run("/nonexistent/paktool-ppd", {"info", Example("sample.pak")}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const testkit::RunResult d = Run("/nonexistent/paktool-ppd", {"diff", Example("sample.pak"), Example("sample.pak")}, "");
  EXPECT_EQ(d.status, 0) << d.err;
}

TEST_F(PpdProgram, ThatCannotBeRunIsSaid) {
  const testkit::RunResult r = Run("/nonexistent/paktool-ppd", {"compile", "-o", "out.pak", "a.ppd"}, "");
  // A program that cannot be started gives status 2, with its path and the system's reason in the
  // message.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "paktool: /nonexistent/paktool-ppd: cannot be run: No such file or directory\n");
}

TEST_F(PpdProgram, EmptyIsUnset) {
  // An empty value must not be taken for a program's name, which could not be run. compile's real
  // help appears instead, so the program that normally serves compile has to be in its place.
  const testkit::RunResult r = Run("", {"compile", "--help"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Usage: paktool compile [OPTION]...", 0), 0u) << r.out;
}

}  // namespace
