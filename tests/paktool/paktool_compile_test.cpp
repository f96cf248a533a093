// paktool compile through the real program: what it refuses and why, on
// PPDs that the tests write, and what it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit/paktool_run.h"
#include "testkit/paktool_test_support.h"

namespace paktoolkit {
namespace {

using namespace std::string_literals;

// A PPD that compiles without a loss or a note; each case adds its lines.
std::string Ppd(const std::string& extra, const std::string& name = "Test Printer") { return MinimalPpd(extra, name); }

// {PPD} and {OUT} mark the places of paths that are known only when a test has made its directory;
// the test puts them in.
constexpr char kNotWritten[] = "paktool: {OUT}: not written: 1 of 1 PPDs holds what the format cannot (--lossy leaves it out)\n";
constexpr char kOneWritten[] = "paktool: {OUT}: 1 printer written\n";
constexpr char kOneLossy[] = "paktool: {OUT}: 1 printer written, 1 of them with things left out\n";
// The first line of Ppd's extra.
constexpr int kExtraLine = 15;

// The account of a PPD refused for one thing, which its line gives.
std::string Refused(const std::string& item, int line = kExtraLine) {
  // The account has a headline with the count, then the item with its line. kExtraLine must follow
  // MinimalPpd: if lines are added before its extra text, the numbers written out in the expected
  // texts, such as ":15:" and ":1623:", move as well.
  return "paktool: {PPD}: refused: 1 thing the format cannot hold\npaktool: {PPD}:" + std::to_string(line) +
         ": error: " + item + "\n";
}

// Seven constraints on an option that is no UI option (each a loss) and a
// fractional order dependency (a note).
std::string SevenLosses() {
  std::string extra =
      "*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20.5 AnySetup *Tone\n*DefaultTone: Warm\n"
      "*Tone Warm/Warm: \"1 settone\"\n*CloseUI: *Tone\n";
  for (int i = 1; i <= 7; ++i) extra += "*UIConstraints: *Tone Warm *Stapler" + std::to_string(i) + "\n";
  return Ppd(extra);
}
// An item quotes the constraint as the PPD has it and then names the keyword at fault, so the
// keyword appears twice.
std::string NoUiOption(int i) {
  const std::string n = std::to_string(i);
  return "*UIConstraints: *Tone Warm *Stapler" + n + ": constrains *Stapler" + n + ", which is no UI option";
}
// Each constraint on its line: the five lines of *Tone come first.
std::string Items(const char* word, int from, int to) {
  std::string out;
  // Both ends are included. For i = 1 the line is 15 + 4 + 1 = 20, for i = 7 it is 26.
  for (int i = from; i <= to; ++i)
    out += "paktool: {PPD}:" + std::to_string(kExtraLine + 4 + i) + ": " + std::string(word) + NoUiOption(i) + "\n";
  return out;
}
// The seven as one cause.
std::string SevenAsOne(const char* word) {
  // A cause that covers several lines is given without a line number. Three keywords are named and
  // the other four only counted; the last line tells how to see them all.
  return "paktool: {PPD}: " + std::string(word) +
         "7 constraints name an option that is no UI option: *Stapler1, *Stapler2, *Stapler3 and 4 more\n"
         "paktool: {PPD}: -v lists every item with its line\n";
}
// This must stay above kCases, which copies it: objects of this kind are initialised in the order
// of their definitions. The note has no line number, and -q leaves it out.
const std::string kRoundedNote = "paktool: {PPD}: note: 1 fractional order dependency is stored rounded\n";

struct CompileCase {
  const char* label;
  std::string ppd;                 // written as {PPD}; empty: no such file
  std::vector<std::string> args;   // after "paktool compile"
  // The values used below: 0 for a file written, 1 for wrong usage, 2 for a PPD that cannot be
  // read, 3 for one that is no PPD, 4 for one refused and 5 for an output that cannot be made.
  int status;
  std::string err;                 // with {PPD} and {OUT} put in
  bool written;                    // whether {OUT} exists afterwards
};

// The same PPD often comes twice, once refused and once with --lossy, which turns "error" into
// "left out" and writes the file. lossy does not help with a missing file or a text that is no
// PPD. The limit 21474836.47 is 2147483647 / 100, so the frequency is held in hundredths and
// 30000000 does not fit. The case with a NUL needs the suffix s: as a plain literal its text would
// end at the NUL and the rest of the option would be lost.
const CompileCase kCases[] = {
    {"Clean", Ppd(""), {"-o", "{OUT}", "{PPD}"}, 0, kOneWritten, true},
    {"InfiniteNumber", Ppd("*ScreenFreq: \"inf\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*ScreenFreq is \"inf\", which is no finite number") + kNotWritten, false},
    {"InfiniteNumberLeftOut", Ppd("*ScreenFreq: \"inf\"\n"), {"--lossy", "-o", "{OUT}", "{PPD}"}, 0,
     std::string("paktool: {PPD}: 1 thing left out\npaktool: {PPD}:15: left out: *ScreenFreq is \"inf\", which is no finite number\n") +
         kOneLossy,
     true},
    {"NotANumber", Ppd("*ScreenAngle: \"nan\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*ScreenAngle is \"nan\", which is no finite number") + kNotWritten, false},
    {"NoNumberAtAll", Ppd("*FreeVM: \"plenty\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*FreeVM is \"plenty\", which is no finite number") + kNotWritten, false},
    {"NegativeMemory", Ppd("*FreeVM: \"-5\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*FreeVM is \"-5\", outside what lFreeVM holds (0 to 2147483647)") + kNotWritten,
     false},
    {"FrequencyPastItsField", Ppd("*ScreenFreq: \"30000000\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*ScreenFreq is \"30000000\", outside what lScrFreq holds (0 to 21474836.47)") +
         kNotWritten,
     false},
    {"CodeCutAtANul",
     Ppd("*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20 AnySetup *Tone\n*DefaultTone: Warm\n"
         "*Tone Warm/Warm: \"1 settone\"\n*Tone Cold/Cold: \"2 \0 settone\"\n*CloseUI: *Tone\n"s),
     {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("the choice *Tone Cold: its code holds a NUL byte, where libcups cuts it", kExtraLine + 4) +
         kNotWritten,
     false},
    // libcups takes the text before the second colon for the value's start:
    // the code then holds one double quote, which the listing could not
    // give back between its own.
    {"OddQuotesInCode", Ppd("*Reset: (x): \"1 reset\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*Reset: its code holds an odd number of double quotes, which a PPD taken out of the file could not "
             "give back between its own quotes") +
         kNotWritten,
     false},
    {"OddQuotesInChoiceCode",
     Ppd("*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20 AnySetup *Tone\n*DefaultTone: Warm\n"
         "*Tone Warm/Warm: \"1 settone\"\n*Tone Odd/Odd: (x): \"2 settone\"\n*CloseUI: *Tone\n"),
     {"--lossy", "-o", "{OUT}", "{PPD}"}, 0,
     "paktool: {PPD}: 1 thing left out\npaktool: {PPD}:19: left out: the choice *Tone Odd: its code holds an odd "
     "number of double quotes, which a PPD taken out of the file could not give back between its own quotes; the "
     "choice is left out\n" +
         std::string(kOneLossy),
     true},
    // A value may start with a double quote of its own; it is no cut code.
    // One line for the cause, with its count and the first keywords it names.
    {"AccountOfARefusedPpd", SevenLosses(), {"-o", "{OUT}", "{PPD}"}, 4,
     "paktool: {PPD}: refused: 7 things the format cannot hold\n" + SevenAsOne("error: ") + kRoundedNote + kNotWritten,
     false},
    {"AccountOfALossyPpd", SevenLosses(), {"--lossy", "-o", "{OUT}", "{PPD}"}, 0,
     "paktool: {PPD}: 7 things left out\n" + SevenAsOne("left out: ") + kRoundedNote + kOneLossy, true},
    {"EveryRefusedItem", SevenLosses(), {"-v", "-o", "{OUT}", "{PPD}"}, 4,
     "paktool: {PPD}: refused: 7 things the format cannot hold\n" + Items("error: ", 1, 7) + kRoundedNote + kNotWritten,
     false},
    {"AccountWithEveryItem", SevenLosses(), {"--lossy", "-v", "-o", "{OUT}", "{PPD}"}, 0,
     "paktool: {PPD}: 7 things left out\n" + Items("left out: ", 1, 7) + kRoundedNote + kOneLossy, true},
    {"AccountWithoutNotes", SevenLosses(), {"--lossy", "-q", "-v", "-o", "{OUT}", "{PPD}"}, 0,
     "paktool: {PPD}: 7 things left out\n" + Items("left out: ", 1, 7) + kOneLossy, true},
    {"NotesAlone", Ppd("*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20.5 AnySetup *Tone\n*DefaultTone: Warm\n"
                       "*Tone Warm/Warm: \"1 settone\"\n*CloseUI: *Tone\n"),
     {"-o", "{OUT}", "{PPD}"}, 0, "paktool: {PPD}: 1 note\n" + kRoundedNote + kOneWritten, true},
    {"ValueInQuotesOfItsOwn", Ppd("*Status: \"warming up\"/warming up\n"), {"-o", "{OUT}", "{PPD}"}, 0, kOneWritten, true},
    {"NothingButTheHeader", "*PPD-Adobe: \"4.3\"\n", {"--lossy", "-o", "{OUT}", "{PPD}"}, 3,
     "paktool: {PPD}: is not a PPD file: it holds nothing but the *PPD-Adobe line\npaktool: {OUT}: not written\n", false},
    {"NotAPpd", "just some text\n", {"-o", "{OUT}", "{PPD}"}, 3,
     "paktool: {PPD}: is not a PPD file: Missing asterisk in column 1 on line 1\npaktool: {OUT}: not written\n", false},
    {"MissingFileFailsAlsoWhenLossy", "", {"--lossy", "-o", "{OUT}", "{PPD}"}, 2,
     "paktool: {PPD}: cannot be read: No such file or directory\npaktool: {OUT}: not written\n", false},
    {"NameUsedTwice", Ppd(""), {"-o", "{OUT}", "{PPD}", "{PPD}"}, 4,
     std::string("paktool: {PPD}: refused: the printer name \"Test Printer\" is already taken by \"Test Printer\"; a "
                 "search by name would find only the first\n") +
         "paktool: {OUT}: not written: 1 of 2 PPDs gives a printer name already taken (--lossy leaves it out)\n",
     false},
    {"NameUsedTwiceLeftOut", Ppd(""), {"--lossy", "-o", "{OUT}", "{PPD}", "{PPD}"}, 0,
     std::string("paktool: {PPD}: left out: the printer name \"Test Printer\" is already taken by \"Test Printer\"; a "
                 "search by name would find only the first\n") +
         kOneWritten,
     true},
    {"OutputFolderMissing", Ppd(""), {"-o", "/nonexistent-folder/out.pak", "{PPD}"}, 5,
     "paktool: /nonexistent-folder/out.pak: cannot make a temporary file in /nonexistent-folder: No such file or "
     "directory\n",
     false},
    {"UnknownOption", Ppd(""), {"--fast", "-o", "{OUT}", "{PPD}"}, 1,
     "paktool: compile: unrecognized option '--fast'; try 'paktool compile --help'\n", false},
    {"UnknownProfile", Ppd(""), {"--profile", "heron", "-o", "{OUT}", "{PPD}"}, 1,
     "paktool: compile: unknown layout 'heron' (kestrel, plover, bittern); try 'paktool compile --help'\n", false},
    {"NoOutput", Ppd(""), {"{PPD}"}, 1, "paktool: compile: no output file (-o OUT.pak); try 'paktool compile --help'\n",
     false},
    {"StandardInputTwice", Ppd(""), {"-o", "{OUT}", "-", "-"}, 1,
     "paktool: compile: standard input ('-') can be read only once; try 'paktool compile --help'\n", false},
};

// The label becomes the test's name, so it may hold only letters, digits and underscores, and no
// two cases may share one.
std::string CaseName(const testing::TestParamInfo<CompileCase>& info) { return info.param.label; }

class Compile : public testing::TestWithParam<CompileCase> {};

TEST_P(Compile, RefusesWithItsReasonAndStatus) {
  const CompileCase& c = GetParam();
  TempDir dir;
  const std::string ppd = dir / "test.ppd", out = dir / "out.pak";
  // With an empty text no file is made, though its path is still put into the arguments. That is
  // how a case gets a PPD that does not exist.
  if (!c.ppd.empty()) WriteText(ppd, c.ppd);
  auto put = [&](std::string s) {
    // Each marker is replaced until none is left, so it may occur several times in a message. The
    // loop ends because the path put in does not contain the marker itself.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{PPD}", ppd}, {"{OUT}", out}})
      for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
  };
  std::vector<std::string> args = {"compile"};
  // Arguments and expected messages go through the same replacement, so the paths in both agree.
  for (const std::string& a : c.args) args.push_back(put(a));
  const RunResult r = Paktool(args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, put(c.err));
  // Checked in every case: a refusal must leave no output file behind, not even an empty one.
  EXPECT_EQ(access(out.c_str(), F_OK) == 0, c.written);
  // Nothing but the PPD and what was written.
  std::vector<std::string> names;
  if (!c.ppd.empty()) names.push_back("test.ppd");
  // out.pak goes to the front so that the list is in alphabetical order. The comparison is exact,
  // so a temporary file left in the directory fails the test, after a refusal as well as after a
  // success.
  if (c.written) names.insert(names.begin(), "out.pak");
  EXPECT_EQ(dir.Names(), names);
  if (c.written) {
    // Whatever compile writes, with things left out or not, has to pass the program's own check
    // without even a warning.
    const RunResult check = Paktool({"check", "-W", out});
    EXPECT_EQ(check.out, out + ": PASS (0 errors, 0 warnings)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Compile, testing::ValuesIn(kCases), CaseName);

// The printer's name as paktool stores it: in code page 850 (é 0x82, ü
// 0x81), from a PPD in either single-byte encoding.
TEST(CompileNames, AreStoredInCodePage850WhateverThePpdsEncoding) {
  // The two encodings have the same codes for both letters, 0xE9 and 0xFC, so the bytes of the
  // name stay the same and only the declared encoding changes.
  for (const char* encoding : {"ISOLatin1", "WindowsANSI"}) {
    TempDir dir;
    // The escapes end where they should because a blank and 'r' are no hex digits.
    std::string ppd = Ppd("", "Caf\xE9 T\xFCr");
    const std::string latin1 = "*LanguageEncoding: ISOLatin1";
    // MinimalPpd has to contain the ISOLatin1 line. Otherwise find returns npos and replace
    // throws.
    ppd.replace(ppd.find(latin1), latin1.size(), std::string("*LanguageEncoding: ") + encoding);
    WriteText(dir / "test.ppd", ppd);
    const RunResult r = Paktool({"compile", "-o", dir / "out.pak", dir / "test.ppd"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The / that joins a path binds tighter than +, so the path is complete before it is added to
    // the text.
    EXPECT_EQ(r.err, "paktool: " + dir / "out.pak" + ": 1 printer written\n");
    // The name is shown in UTF-8, while nameHex gives the stored bytes: 43 61 66 82 is "Caf" and
    // é, 20 the blank, and 54 81 72 is T, ü and r.
    EXPECT_NE(Paktool({"json", dir / "out.pak"}).out.find("\"name\":\"Caf\xC3\xA9 T\xC3\xBCr\",\"nameHex\":\"4361668220548172\""),
              std::string::npos)
        << encoding;
  }
}

TEST(CompileInput, StandardInputGivesWhatTheFileGives) {
  TempDir dir;
  const std::string ppd = Example("fieldfare-lx2100.ppd");
  ASSERT_EQ(Paktool({"compile", "-q", "-o", dir / "file.pak", ppd}).status, 0);
  // The paths are pasted into the command line: the single quotes allow blanks in the two file
  // names, but PAKTOOL_BIN stands unquoted and must hold none.
  const RunResult r = testkit::RunProgram(
      "/bin/sh", {"-c", std::string(PAKTOOL_BIN) + " compile -q -o '" + dir / "stdin.pak" + "' - < '" + ppd + "'"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The files must be equal byte for byte, so nothing of where the PPD came from may get into the
  // output. Comparing inside EXPECT_TRUE keeps a failure from printing both files.
  EXPECT_TRUE(ReadBytes(dir / "file.pak") == ReadBytes(dir / "stdin.pak"));
}

// Past byte 65535 of the information segment a UI block offset cannot
// reach. With --lossy an option whose keyword would start there is left out
// whole; none is written without its name.
TEST(CompileReach, OptionsPastTheReachAreLeftOutWhole) {
  TempDir dir;
  std::string extra;
  // 300 options with 10 choices each pass the limit by a wide margin: a choice's translation has
  // at least 41 characters, so the translations alone come to more than 123000 bytes against a
  // reach of 65535.
  for (int i = 0; i < 300; ++i) {
    const std::string k = "Opt" + std::to_string(i);
    extra += "*OpenUI *" + k + "/Option number " + std::to_string(i) + " with a long translation: PickOne\n";
    extra += "*OrderDependency: 10 AnySetup *" + k + "\n*Default" + k + ": C0\n";
    for (int j = 0; j < 10; ++j)
      extra += "*" + k + " C" + std::to_string(j) + "/Choice " + std::to_string(j) + " of option " +
               std::to_string(i) + " translated at length: \"" + std::to_string(j) + " setthing\"\n";
    extra += "*CloseUI: *" + k + "\n";
  }
  WriteText(dir / "big.ppd", Ppd(extra));
  // Without --lossy one option out of reach is enough to refuse the whole PPD.
  const RunResult strict = Paktool({"compile", "-q", "-o", dir / "strict.pak", dir / "big.ppd"});
  EXPECT_EQ(strict.status, 4);
  // -v gives each item separately, so the message about *Opt299 can be looked for by itself.
  const RunResult r = Paktool({"compile", "-q", "-v", "--lossy", "-o", dir / "big.pak", dir / "big.ppd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("left out: the whole option *Opt299: its keyword would start past byte 65535 of the "
                       "information segment, the reach of a UI block offset\n"),
            std::string::npos);
  const std::string listing = Inspect(Layout::Kestrel, dir / "big.pak", "P").out;
  EXPECT_EQ(listing.find("(none)"), std::string::npos);
  // The first option lies well within the reach and must still be there; the last lies beyond it
  // and must be gone, heading and all.
  EXPECT_NE(listing.find("*OpenUI *Opt0/"), std::string::npos);
  EXPECT_EQ(listing.find("*OpenUI *Opt299/"), std::string::npos);
  // The shortened file must still be sound: leaving options out may not leave offsets that point
  // at nothing.
  EXPECT_EQ(Paktool({"check", dir / "big.pak"}).out, dir / "big.pak" + ": PASS (0 errors, 0 warnings)\n");
}

}  // namespace
}  // namespace paktoolkit

namespace paktoolkit {
namespace {

// A PPD of the test kit with many constraints that name keywords which are
// no UI option, as some makers' PPDs have by the thousand, and one on a
// choice that its option lacks.
std::string ManyConstraintsPpd() {
  std::string extra =
      "*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20 AnySetup *Tone\n*DefaultTone: Warm\n"
      "*Tone Warm/Warm: \"1 settone\"\n*Tone Cold/Cold: \"2 settone\"\n*CloseUI: *Tone\n";
  // The six lines of *Tone take 15 to 20, so these constraints stand on 21 to 1620. Odd ones name
  // Warm and even ones Cold, yet all of them fail for the same keyword.
  for (int i = 0; i < 1600; ++i) extra += "*UIConstraints: *Tone " + std::string(i % 2 ? "Warm" : "Cold") + " *KCPunch\n";
  extra += "*UIConstraints: *KCStaple *Tone Warm\n*UIConstraints: *Punch *Tone\n*UIConstraints: *Tone Hot *PageSize\n";
  return MinimalPpd(extra);
}

TEST(CompileAccount, GivesOneLineForEachCause) {
  TempDir dir;
  WriteText(dir / "many.ppd", ManyConstraintsPpd());
  const std::string p = "paktool: " + dir / "many.ppd";
  const RunResult r = Paktool({"compile", "-o", dir / "out.pak", dir / "many.ppd"});
  EXPECT_EQ(r.status, 4);
  // 1600 + 2 constraints share one cause and the last has its own, 1603 in all. A keyword is named
  // once however often it occurs, in the order of first appearance, and with only three of them
  // there is no "and more". A cause with a single item keeps its line number and its full text.
  EXPECT_EQ(r.err, p + ": refused: 1603 things the format cannot hold\n" + p +
                       ": error: 1602 constraints name an option that is no UI option: *KCPunch, *KCStaple, *Punch\n" +
                       p + ":1623: error: *UIConstraints: *Tone Hot *PageSize: constrains *Tone Hot, which is no "
                           "choice of it\n" +
                       p + ": -v lists every item with its line\n" + "paktool: " + dir / "out.pak" +
                       ": not written: 1 of 1 PPDs holds what the format cannot (--lossy leaves it out)\n");
}

TEST(CompileAccount, VerboseGivesEveryItemOnItsLine) {
  TempDir dir;
  WriteText(dir / "many.ppd", ManyConstraintsPpd());
  const std::string p = "paktool: " + dir / "many.ppd";
  const RunResult r = Paktool({"compile", "-v", "--lossy", "-o", dir / "out.pak", dir / "many.ppd"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The headline has the same total as the grouped account; -v changes only how the items are
  // listed.
  std::string expected = p + ": 1603 things left out\n";
  for (int i = 0; i < 1600; ++i)
    expected += p + ":" + std::to_string(21 + i) + ": left out: *UIConstraints: *Tone " + (i % 2 ? "Warm" : "Cold") +
                " *KCPunch: constrains *KCPunch, which is no UI option\n";
  expected += p + ":1621: left out: *UIConstraints: *KCStaple *Tone Warm: constrains *KCStaple, which is no UI option\n";
  expected += p + ":1622: left out: *UIConstraints: *Punch *Tone: constrains *Punch, which is no UI option\n";
  expected += p + ":1623: left out: *UIConstraints: *Tone Hot *PageSize: constrains *Tone Hot, which is no choice of it\n";
  expected += "paktool: " + dir / "out.pak" + ": 1 printer written, 1 of them with things left out\n";
  EXPECT_EQ(r.err, expected);
}

// What compile stores passes its own check: a translation that breaks its
// line, a default that names no entry (stored as the first entry), a
// Resolution default that only iResDpi holds, trays and resolutions outside
// a UI block; in every layout.
TEST(CompileAccount, ACompiledFilePassesItsOwnCheck) {
  const std::string extra =
      "*OpenUI *UserId/User Id<0A> (8 letters): PickOne\n*OrderDependency: 20 AnySetup *UserId\n*DefaultUserId: None\n"
      "*UserId None/None: \"\"\n*UserId Some/Some<0A>one: \"1\"\n*CloseUI: *UserId\n"
      "*OpenUI *InputSlot/Tray: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n*DefaultInputSlot: Unknown\n"
      "*InputSlot Upper/Upper: \"1\"\n*CloseUI: *InputSlot\n"
      "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 30 AnySetup *Resolution\n"
      "*DefaultResolution: 600dpi\n*Resolution 300dpi/300 dpi: \"3\"\n*CloseUI: *Resolution\n"
      "*DefaultOutputBin: Upper\n";
  TempDir dir;
  WriteText(dir / "test.ppd", MinimalPpd(extra));
  for (const char* layout : {"kestrel", "plover", "bittern"}) {
    // Each layout gets a file of its own, so a result left by the layout before cannot pass for
    // this one.
    const std::string out = dir / (std::string(layout) + ".pak");
    const RunResult r = Paktool({"compile", "--lossy", "-q", "-l", layout, "-o", out, dir / "test.ppd"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The account is the same for all three layouts. -q does not silence it: what was left out is
    // reported all the same.
    EXPECT_EQ(r.err, "paktool: " + dir / "test.ppd" + ": 1 thing left out\npaktool: " + dir / "test.ppd" +
                         ":23: left out: *DefaultInputSlot: \"Unknown\" names no entry of its UI block; its first "
                         "entry, Upper, is stored as the default\npaktool: " + out +
                         ": 1 printer written, 1 of them with things left out\n");
    // check is told the same layout that compile wrote.
    const RunResult check = Paktool({"check", "-W", "-l", layout, out});
    EXPECT_EQ(check.status, 0) << layout;
    EXPECT_EQ(check.out, out + ": PASS (0 errors, 0 warnings)\n");
  }
}

TEST(CompileAccount, ControlCharactersOtherThanLineBreaksAreALoss) {
  TempDir dir;
  // <01> is the PPD's hex form of the byte 0x01. Unlike the line break <0A> in the test above, it
  // costs the option its translation, but the option itself stays.
  WriteText(dir / "test.ppd", MinimalPpd("*OpenUI *Tone/To<01>ne: PickOne\n*OrderDependency: 20 AnySetup *Tone\n"
                                         "*DefaultTone: Warm\n*Tone Warm/Warm: \"1\"\n*CloseUI: *Tone\n"));
  const RunResult r = Paktool({"compile", "--lossy", "-o", dir / "out.pak", dir / "test.ppd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "paktool: " + dir / "test.ppd" + ": 1 thing left out\npaktool: " + dir / "test.ppd" +
                       ":15: left out: the translation of *Tone holds the control character 0x01; the translation is "
                       "left out\npaktool: " + dir / "out.pak" + ": 1 printer written, 1 of them with things left out\n");
  EXPECT_EQ(Paktool({"check", "-W", dir / "out.pak"}).out, dir / "out.pak" + ": PASS (0 errors, 0 warnings)\n");
}

TEST(CompileAccount, ColoursItsSeverityWordsWhenAsked) {
  TempDir dir;
  // One thing that is refused and one that is only noted, so that a single run shows both colours.
  WriteText(dir / "test.ppd", MinimalPpd("*ScreenFreq: \"inf\"\n*OpenUI *Tone/Tone: PickOne\n"
                                         "*OrderDependency: 20.5 AnySetup *Tone\n*DefaultTone: Warm\n"
                                         "*Tone Warm/Warm: \"1\"\n*CloseUI: *Tone\n"));
  const std::string p = "paktool: " + dir / "test.ppd";
  // Standard error is captured and is no terminal, so the colour has to be forced.
  const RunResult r = Paktool({"compile", "--color=always", "-o", dir / "out.pak", dir / "test.ppd"});
  EXPECT_EQ(r.status, 4);
  // Only the severity word with its colon is painted. The headline, the paths and the closing line
  // stay plain.
  EXPECT_EQ(r.err, p + ": refused: 1 thing the format cannot hold\n" + p +
                       ":15: \033[31merror:\033[0m *ScreenFreq is \"inf\", which is no finite number\n" + p +
                       ": \033[36mnote:\033[0m 1 fractional order dependency is stored rounded\npaktool: " +
                       dir / "out.pak" + ": not written: 1 of 1 PPDs holds what the format cannot (--lossy leaves it out)\n");
  // --color without a value means always. The value is optional and has to be joined with '=', so
  // the --lossy that follows is read as an option of its own.
  const RunResult lossy = Paktool({"compile", "--color", "--lossy", "-q", "-o", dir / "out.pak", dir / "test.ppd"});
  EXPECT_NE(lossy.err.find(":15: \033[33mleft out:\033[0m *ScreenFreq"), std::string::npos) << lossy.err;
  for (const char* when : {"--color=auto", "--color=never"}) {
    // auto gives plain text because the output is captured. No escape character may appear
    // anywhere in it.
    const RunResult plain = Paktool({"compile", when, "-o", dir / "out.pak", dir / "test.ppd"});
    EXPECT_EQ(plain.err.find('\033'), std::string::npos) << when;
  }
  const RunResult bad = Paktool({"compile", "--color=sometimes", "-o", dir / "out.pak", dir / "test.ppd"});
  // A wrong word is a usage error, found before the PPD is judged: the status is 1 and not the 4
  // that this PPD gets without --lossy.
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "paktool: compile: unknown --color 'sometimes' (auto, always, never); try 'paktool compile --help'\n");
}

}  // namespace
}  // namespace paktoolkit
