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

// The counts are fixed at 1 of 1, so this line fits a row that passes one PPD. NameUsedTwice
// passes two and spells out its own "1 of 2".
constexpr char kNotWritten[] = "paktool: {OUT}: not written: 1 of 1 PPDs hold what the format cannot (--lossy leaves it out)\n";
constexpr char kOneWritten[] = "paktool: {OUT}: 1 printer written\n";
// Counts a printer that was written but lost something. A PPD dropped whole for its name is not
// such a printer, which is why NameUsedTwiceLeftOut ends with kOneWritten instead.
constexpr char kOneLossy[] = "paktool: {OUT}: 1 printer written, 1 of them with things left out\n";
// The verdict of a PPD refused for one thing.
std::string Refused(const std::string& first) {
  // The wording is the singular one, for exactly one loss; AccountOfARefusedPpd writes the plural
  // itself. The closing newline lets kNotWritten follow directly.
  return "paktool: {PPD}: refused: 1 thing the format cannot hold, the first: " + first + "\n";
}

// Seven constraints on an option that is no UI option (each a loss) and a
// fractional order dependency (a note).
std::string SevenLosses() {
  // The option itself is sound. The order 20.5 is there for its fraction: it gives the note about
  // rounding, while 20 in other rows gives none.
  std::string extra =
      "*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20.5 AnySetup *Tone\n*DefaultTone: Warm\n"
      "*Tone Warm/Warm: \"1 settone\"\n*CloseUI: *Tone\n";
  // The *Stapler options are never opened with *OpenUI, which makes each constraint a loss. Their
  // numbers differ so that the expected text can tell which item was printed, and in what order.
  for (int i = 1; i <= 7; ++i) extra += "*UIConstraints: *Tone Warm *Stapler" + std::to_string(i) + "\n";
  return Ppd(extra);
}
// The message expected for constraint i of SevenLosses. For i = 3 it is "*UIConstraints: *Tone
// Warm *Stapler3: constrains *Stapler3, which is no UI option". It repeats the PPD line built
// there, so the two must change together.
std::string NoUiOption(int i) {
  const std::string n = std::to_string(i);
  return "*UIConstraints: *Tone Warm *Stapler" + n + ": constrains *Stapler" + n + ", which is no UI option";
}
// Gives one line per constraint, with both ends included: from 2 to 6 makes five lines. The word
// brings its own colon and blank, as in "error: " or "left out: ".
std::string Items(const char* word, int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "paktool: {PPD}: " + std::string(word) + NoUiOption(i) + "\n";
  return out;
}
// A std::string rather than a character array, so that rows can join it to literals with +. It
// must stay defined above kCases, which copies its text while the file's globals are initialised
// in order.
const std::string kRoundedNote = "paktool: {PPD}: note: 1 fractional order dependencies are stored rounded\n";

// The rows of kCases fill these fields by position, so a new field or another order here means
// changing every row.
struct CompileCase {
  const char* label;
  std::string ppd;                 // written as {PPD}; empty: no such file
  std::vector<std::string> args;   // after "paktool compile"
  // In the table, 0 means written, 1 a wrong command line, 2 an input that cannot be read, 3 an
  // input that is no PPD, 4 a refusal and 5 an output that cannot be made.
  int status;
  std::string err;                 // with {PPD} and {OUT} put in
  // Also decides which files the folder must hold after the run, and whether the result is passed
  // on to paktool check.
  bool written;                    // whether {OUT} exists afterwards
};

// Where the expected numbers come from: SevenLosses gives 7 losses and 1 note. Refused, the
// verdict names loss 1 and five more are listed, so 1 loss and the note remain: "2 more". With
// --lossy the verdict names none, five are listed, and 2 losses and the note remain: "3 more". The
// limit 21474836.47 is 2147483647 / 100, which 30000000 exceeds. In CodeCutAtANul the s suffix
// keeps the text after \0; a plain literal would end there when turned into a string.
const CompileCase kCases[] = {
    {"Clean", Ppd(""), {"-o", "{OUT}", "{PPD}"}, 0, kOneWritten, true},
    {"InfiniteNumber", Ppd("*ScreenFreq: \"inf\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*ScreenFreq is \"inf\", which is no finite number") + kNotWritten, false},
    {"InfiniteNumberLeftOut", Ppd("*ScreenFreq: \"inf\"\n"), {"--lossy", "-o", "{OUT}", "{PPD}"}, 0,
     std::string("paktool: {PPD}: 1 thing left out\npaktool: {PPD}: left out: *ScreenFreq is \"inf\", which is no finite number\n") +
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
     Refused("the choice *Tone Cold: its code holds a NUL byte, where libcups cuts it; the choice is left out") +
         kNotWritten,
     false},
    // libcups takes the text before the second colon for the value's start:
    // the code then holds one double quote, which the listing could not
    // give back between its own.
    {"OddQuotesInCode", Ppd("*Reset: (x): \"1 reset\"\n"), {"-o", "{OUT}", "{PPD}"}, 4,
     Refused("*Reset: its code holds an odd number of double quotes, which the listing's quoted value cannot give "
             "back; it is left out") +
         kNotWritten,
     false},
    {"OddQuotesInChoiceCode",
     Ppd("*OpenUI *Tone/Tone: PickOne\n*OrderDependency: 20 AnySetup *Tone\n*DefaultTone: Warm\n"
         "*Tone Warm/Warm: \"1 settone\"\n*Tone Odd/Odd: (x): \"2 settone\"\n*CloseUI: *Tone\n"),
     {"--lossy", "-o", "{OUT}", "{PPD}"}, 0,
     "paktool: {PPD}: 1 thing left out\npaktool: {PPD}: left out: the choice *Tone Odd: its code holds an odd number "
     "of double quotes, which the listing's quoted value cannot give back; the choice is left out\n" +
         std::string(kOneLossy),
     true},
    // A value may start with a double quote of its own; it is no cut code.
    // The verdict names the first; five more items follow, the rest are counted.
    {"AccountOfARefusedPpd", SevenLosses(), {"-o", "{OUT}", "{PPD}"}, 4,
     "paktool: {PPD}: refused: 7 things the format cannot hold, the first: " + NoUiOption(1) + "\n" +
         Items("error: ", 2, 6) + "paktool: {PPD}: 2 more (-v shows every one)\n" + kNotWritten,
     false},
    {"AccountOfALossyPpd", SevenLosses(), {"--lossy", "-o", "{OUT}", "{PPD}"}, 0,
     "paktool: {PPD}: 7 things left out\n" + Items("left out: ", 1, 5) + "paktool: {PPD}: 3 more (-v shows every one)\n" +
         kOneLossy,
     true},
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
         "paktool: {OUT}: not written: 1 of 2 PPDs give a printer name already taken (--lossy leaves it out)\n",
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

// GoogleTest takes the label as the last part of the test's name, so labels must be unique and
// made of letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<CompileCase>& info) { return info.param.label; }

class Compile : public testing::TestWithParam<CompileCase> {};

TEST_P(Compile, RefusesWithItsReasonAndStatus) {
  const CompileCase& c = GetParam();
  // A new folder for each case, so that the listing at the end shows what this one run left
  // behind.
  TempDir dir;
  const std::string ppd = dir / "test.ppd", out = dir / "out.pak";
  // Without text the path is still put into the arguments, but no file exists there.
  // MissingFileFailsAlsoWhenLossy relies on that.
  if (!c.ppd.empty()) WriteText(ppd, c.ppd);
  // Replaces the placeholders in a copy, so the table row stays as it is. The search starts from
  // the front after each replacement and ends when no placeholder is left; a path that contained
  // "{PPD}" or "{OUT}" itself would keep it going forever.
  auto put = [&](std::string s) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{PPD}", ppd}, {"{OUT}", out}})
      for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
  };
  std::vector<std::string> args = {"compile"};
  for (const std::string& a : c.args) args.push_back(put(a));
  const RunResult r = Paktool(args);
  EXPECT_EQ(r.status, c.status);
  // Compares the whole of standard error, so an extra line, a missing one or a changed order fails
  // the case as well.
  EXPECT_EQ(r.err, put(c.err));
  // F_OK asks just whether the file exists. An empty or half-written output after a refusal
  // therefore counts as written and fails the case.
  EXPECT_EQ(access(out.c_str(), F_OK) == 0, c.written);
  // Nothing but the PPD and what was written.
  std::vector<std::string> names;
  if (!c.ppd.empty()) names.push_back("test.ppd");
  // The lists are compared in order, and "out.pak" comes before "test.ppd", hence the insertion at
  // the front. A temporary file left in the folder would show up here as an extra name.
  if (c.written) names.insert(names.begin(), "out.pak");
  EXPECT_EQ(dir.Names(), names);
  if (c.written) {
    // A file made with --lossy must pass too: leaving things out may cost content but must not
    // leave an error or a warning behind.
    const RunResult check = Paktool({"check", out});
    EXPECT_EQ(check.out, out + ": PASS (0 errors, 0 warnings)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Compile, testing::ValuesIn(kCases), CaseName);

// The printer's name as paktool stores it: in code page 850 (é 0x82, ü
// 0x81), from a PPD in either single-byte encoding.
TEST(CompileNames, AreStoredInCodePage850WhateverThePpdsEncoding) {
  // Both encodings have é at 0xE9 and ü at 0xFC, so one PPD text and one expected result serve for
  // both rounds.
  for (const char* encoding : {"ISOLatin1", "WindowsANSI"}) {
    TempDir dir;
    // A hex escape runs on over any hex digits that follow. The blank after \xE9 and the r after
    // \xFC end theirs; a letter from a to f in that place would be swallowed.
    std::string ppd = Ppd("", "Caf\xE9 T\xFCr");
    const std::string latin1 = "*LanguageEncoding: ISOLatin1";
    // MinimalPpd must contain the ISOLatin1 line. If it did not, find would return npos and
    // replace would throw std::out_of_range.
    ppd.replace(ppd.find(latin1), latin1.size(), std::string("*LanguageEncoding: ") + encoding);
    WriteText(dir / "test.ppd", ppd);
    const RunResult r = Paktool({"compile", "-o", dir / "out.pak", dir / "test.ppd"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The / binds tighter than the +, so the path is put together before it is joined to the text
    // around it.
    EXPECT_EQ(r.err, "paktool: " + dir / "out.pak" + ": 1 printer written\n");
    // Looks at the name twice: json writes it as UTF-8, while nameHex shows the stored bytes 43 61
    // 66 82 20 54 81 72, with 82 for é and 81 for ü.
    EXPECT_NE(Paktool({"json", dir / "out.pak"}).out.find("\"name\":\"Caf\xC3\xA9 T\xC3\xBCr\",\"nameHex\":\"4361668220548172\""),
              std::string::npos)
        << encoding;
  }
}

TEST(CompileInput, StandardInputGivesWhatTheFileGives) {
  TempDir dir;
  const std::string ppd = Example("fieldfare-lx2100.ppd");
  ASSERT_EQ(Paktool({"compile", "-q", "-o", dir / "file.pak", ppd}).status, 0);
  // The run goes through the shell for the sake of the < redirection, which feeds the PPD to
  // standard input; the "-" tells compile to read it there.
  const RunResult r = testkit::RunProgram(
      "/bin/sh", {"-c", std::string(PAKTOOL_BIN) + " compile -q -o '" + dir / "stdin.pak" + "' - < '" + ppd + "'"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Byte equality means that neither the input's path nor the output's may find its way into the
  // file. EXPECT_TRUE keeps a failure from printing both files in full.
  EXPECT_TRUE(ReadBytes(dir / "file.pak") == ReadBytes(dir / "stdin.pak"));
}

// Past byte 65535 of the information segment a UI block offset cannot
// reach. With --lossy an option whose keyword would start there is left out
// whole; none is written without its name.
TEST(CompileReach, OptionsPastTheReachAreLeftOutWhole) {
  TempDir dir;
  std::string extra;
  // 300 options with 10 choices each give 3000 choice translations of at least 41 characters, over
  // 123000 in total and nearly twice the 65535 bytes of reach. Shorter texts or fewer options
  // could bring everything within reach, and the test would lose its subject.
  for (int i = 0; i < 300; ++i) {
    const std::string k = "Opt" + std::to_string(i);
    extra += "*OpenUI *" + k + "/Option number " + std::to_string(i) + " with a long translation: PickOne\n";
    // The order is a whole number and the default is a choice that exists, so the options give no
    // other reason for a loss.
    extra += "*OrderDependency: 10 AnySetup *" + k + "\n*Default" + k + ": C0\n";
    for (int j = 0; j < 10; ++j)
      extra += "*" + k + " C" + std::to_string(j) + "/Choice " + std::to_string(j) + " of option " +
               std::to_string(i) + " translated at length: \"" + std::to_string(j) + " setthing\"\n";
    extra += "*CloseUI: *" + k + "\n";
  }
  WriteText(dir / "big.ppd", Ppd(extra));
  // The same PPD without --lossy must be refused, not cut down silently.
  const RunResult strict = Paktool({"compile", "-q", "-o", dir / "strict.pak", dir / "big.ppd"});
  EXPECT_EQ(strict.status, 4);
  // Without -v the account stops after five items, and *Opt299, the last option, would not be
  // named. With -q beside it the losses are still listed and just the notes are dropped.
  const RunResult r = Paktool({"compile", "-q", "-v", "--lossy", "-o", dir / "big.pak", dir / "big.ppd"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("left out: the whole option *Opt299: its keyword would start past byte 65535 of the "
                       "information segment, the reach of a UI block offset\n"),
            std::string::npos);
  const std::string listing = Inspect(Layout::Kestrel, dir / "big.pak", "P").out;
  EXPECT_EQ(listing.find("(none)"), std::string::npos);
  // The first option must still be there; otherwise a file that had lost all its options would
  // pass the two searches for absent text.
  EXPECT_NE(listing.find("*OpenUI *Opt0/"), std::string::npos);
  EXPECT_EQ(listing.find("*OpenUI *Opt299/"), std::string::npos);
  EXPECT_EQ(Paktool({"check", dir / "big.pak"}).out, dir / "big.pak" + ": PASS (0 errors, 0 warnings)\n");
}

}  // namespace
}  // namespace paktoolkit
