// check: each planted damage gives its finding and exit status; the sound
// files the project makes give none. One table of damages; the expected
// lines are written from the rules (the file's geometry and the finding's
// texts), not taken from a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "format/layout.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;
using testkit::BlockBuilder;
using testkit::PakSpec;
using testkit::PrinterSpec;

namespace {

// These are the file's own geometry, kept as literals so the expected offsets don't come from the
// code under test. A directory record starts with a 40-byte name field; ulDataOffset follows at 40
// and ulDataSize at 44. With one printer the first block starts at 52 + 56 = 108, or 0x6C.
constexpr uint32_t kHeader = 52, kEntry = 56;
// The sound block of the kestrel layout: DESPPD 152 bytes, two UI blocks of
// 18 + 2 x 6 bytes each, one constraint record of 12.
constexpr uint32_t kDes = 152, kList = 60, kUic = 12;

std::string Hex8(uint64_t v) {
  char s[32];
  std::snprintf(s, sizeof s, "0x%08llX", static_cast<unsigned long long>(v));
  return s;
}
std::string Hex(uint64_t v) {
  char s[32];
  std::snprintf(s, sizeof s, "0x%llX", static_cast<unsigned long long>(v));
  return s;
}

// Offset of a descriptor field from the start of its block, in the Kestrel layout. Rows for the
// other two layouts write their descriptor sizes, 150 and 144, as literals instead.
uint32_t Pos(DesField field) { return static_cast<uint32_t>(DesFieldPosition(Layout::Kestrel, field)); }

// One finding line; printer empty for the file as a whole.
struct Expected {
  // Either "error" or "warning"; the summary line in the test counts whatever is not "error" as a
  // warning.
  std::string severity;
  std::string printer;  // as shown, quotes included; "(file)"
  // Counted from the start of the file, so a place inside a block needs BlockAt added to it.
  uint64_t offset;
  std::string record, found, fits;
};

// One row of the table. The file and its findings are functions, so building the table makes no
// PAK; the test body calls both. The findings don't see the file that was built: they build the
// same block again to learn its size and text offsets, which works because the builder gives the
// same bytes each time.
struct Damage {
  std::string name;
  std::function<Bytes()> file;
  std::function<std::vector<Expected>()> findings;
  // 0 when there are at most warnings, 4 for an error, and also 4 for a warning when extraArgs
  // holds -W.
  int status;
  bool wholeOutput = true;  // false: the block is read as garbage too; only these lines are required
  // Options put between the word check and the path; most rows leave them out and take this
  // default.
  std::vector<std::string> extraArgs = {};
};

Bytes Sound() { return SoundBlock(Layout::Kestrel).Build(); }
size_t SoundSize() { return Sound().size(); }

// Builds a file with one printer. A given size or offset goes into the directory record in place
// of the real one, and an explicit 0 differs from an empty optional: it is how the zero-size and
// over-the-header rows are made. Mind the order: size comes before offset here, but PrinterSpec
// takes offset first.
Bytes OnePrinter(const Bytes& block, std::string name = "Alpha", std::optional<uint32_t> size = std::nullopt,
                 std::optional<uint32_t> offset = std::nullopt) {
  PakSpec spec;
  spec.printers.push_back(PrinterSpec{name, block, 0, offset, size});
  return testkit::BuildPak(spec);
}

// Block starts: after the header and a directory of n records.
uint32_t BlockAt(uint32_t n) { return kHeader + kEntry * n; }

// Cuts a file short. n must not exceed the size of b, since the iterator range isn't checked.
Bytes FirstBytes(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

// Changes one byte in a copy, so the caller's bytes stay as they were. The position counts from
// the start of b and must lie inside it; for a two-byte count this replaces just the low byte.
Bytes Patched(Bytes b, size_t at, uint8_t v) {
  b[at] = v;
  return b;
}

const std::string kCut = "a text that runs to the end of the segment without its NUL";
const std::string kCutFits = "a text ending in a NUL inside the segment";
const std::string kMalformed = "a malformed encoded string: ";

// The sound block with raw bytes placed for an encoded field.
Bytes WithRaw(DesField field, const std::string& raw, uint16_t* at) {
  // The offset stored through at counts from the information segment, which follows descriptor, UI
  // list and constraints. Its place in the file is therefore BlockAt(1) + kDes + kList + kUic +
  // at. Callers give the length of raw explicitly, because it ends in a NUL that a plain literal
  // conversion would drop.
  BlockBuilder b = SoundBlock(Layout::Kestrel);
  *at = b.AddRaw(raw);
  b.Set(field, *at);
  return b.Build();
}

// The static vector outlives the call, so the returned reference stays valid. Each row's name
// becomes part of a gtest name: it must be unique and hold just letters, digits and underscores.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> kDamages = {
      {"HeaderCutShort", [] { return FirstBytes(OnePrinter(Sound()), 30); },
       [] { return std::vector<Expected>{{"error", "(file)", 0, "header", "the file ends after 30 bytes", "a header of 52 bytes"}}; },
       4},
      {"DirectoryCutShort", [] { return FirstBytes(OnePrinter(Sound()), 82); },
       [] {
         // 82 bytes are the header's 52 and 30 of the record's 56, so the cut falls at 0x52 while
         // the directory should reach 0x6C.
         return std::vector<Expected>{{"error", "(file)", kHeader, "directory[0]",
                                       "the file ends at 0x52, inside the directory of 1 records",
                                       "a directory that ends by 0x6C"}};
       },
       4},
      {"NegativePrinterCount",
       [] {
         // No printer is added; the count alone is overridden, and the finding points at its place
         // in the header, byte 46.
         PakSpec s;
         s.sNumOfPrinters = -1;
         return testkit::BuildPak(s);
       },
       [] { return std::vector<Expected>{{"error", "(file)", 46, "sNumOfPrinters", "-1", "a count from 0 to 32767"}}; }, 4},
      {"BlockOutsideTheFile", [] { return OnePrinter(Sound(), "Alpha", static_cast<uint32_t>(SoundSize() + 100)); },
       [] {
         // The block is the last thing in the file, so its real end is also the file's end. The
         // directory claims 100 bytes more, hence a block that ends at end + 100.
         const uint64_t end = BlockAt(1) + SoundSize();
         return std::vector<Expected>{{"error", "\"Alpha\"", kHeader + 44, "directory[0].ulDataSize",
                                       "a block from 0x6C to " + Hex(end + 100) + ", past the end of the file at " + Hex(end),
                                       "a block inside the file's " + std::to_string(end) + " bytes"}};
       },
       4},
      {"BlockOfSizeZero", [] { return OnePrinter(Sound(), "Alpha", 0u); },
       [] {
         return std::vector<Expected>{
             {"error", "\"Alpha\"", kHeader + 44, "directory[0].ulDataSize", "a block of 0 bytes", "the size of the printer's data"}};
       },
       4},
      {"BlockOverTheHeader", [] { return OnePrinter(Sound(), "Alpha", std::nullopt, 0u); },
       [] {
         // At offset 0 the header's bytes are read as a descriptor, which may bring further
         // findings. The row therefore sets wholeOutput to false and asks for this line alone.
         return std::vector<Expected>{{"error", "\"Alpha\"", kHeader + 40, "directory[0].ulDataOffset",
                                       "a block from 0x0 to " + Hex(SoundSize()) + ", over the header",
                                       "a block from 0x6C on"}};
       },
       4, false},
      {"BlockOverTheDirectory", [] { return OnePrinter(Sound(), "Alpha", std::nullopt, 60u); },
       [] {
         // 60 is 0x3C, past the 52-byte header but before the directory's end at 108, so the
         // finding names the directory and not the header.
         return std::vector<Expected>{{"error", "\"Alpha\"", kHeader + 40, "directory[0].ulDataOffset",
                                       "a block from 0x3C to " + Hex(60 + SoundSize()) + ", over the directory",
                                       "a block from 0x6C on"}};
       },
       4, false},
      {"BlockOverAnotherBlock",
       [] {
         // Alpha's block holds two copies of the sound block (its segment
         // simply runs on); Beta's is the second copy.
         Bytes two = Sound();
         // A second vector is needed because insert may not take its range from the vector it
         // inserts into.
         const Bytes one = Sound();
         two.insert(two.end(), one.begin(), one.end());
         PakSpec s;
         s.printers.push_back(PrinterSpec{"Alpha", two});
         // Beta brings no data of its own; its directory record points into Alpha's. With two
         // printers the blocks start at 52 + 112 = 164, so Beta begins at 164 plus one block size.
         s.printers.push_back(PrinterSpec{"Beta", {}, 0, static_cast<uint32_t>(BlockAt(2) + one.size()),
                                          static_cast<uint32_t>(one.size())});
         return testkit::BuildPak(s);
       },
       [] {
         // With n the size of one sound block, Alpha covers a to a + 2n and Beta a + n to a + 2n.
         // The overlap is reported once, against the later record.
         const uint64_t a = BlockAt(2), n = SoundSize();
         return std::vector<Expected>{{"error", "\"Beta\"", kHeader + kEntry + 40, "directory[1].ulDataOffset",
                                       "a block from " + Hex(a + n) + " to " + Hex(a + 2 * n) +
                                           ", over that of directory[0] \"Alpha\" (" + Hex(a) + " to " + Hex(a + 2 * n) + ")",
                                       "a block that no other block overlaps"}};
       },
       4},
      {"BlockSharedWithAnother",
       [] {
         PakSpec s;
         s.printers.push_back(PrinterSpec{"Alpha", Sound()});
         // Offset and size both equal Alpha's. An identical range is a shared block and gives a
         // warning with status 0, whereas the partial overlap above is an error.
         s.printers.push_back(PrinterSpec{"Beta", {}, 0, BlockAt(2), static_cast<uint32_t>(SoundSize())});
         return testkit::BuildPak(s);
       },
       [] {
         return std::vector<Expected>{{"warning", "\"Beta\"", kHeader + kEntry + 40, "directory[1].ulDataOffset",
                                       "the same block as directory[0] \"Alpha\"", "a block of its own"}};
       },
       0},
      {"NamesEqualWhenCaseIsFolded",
       [] {
         PakSpec s;
         s.printers.push_back(PrinterSpec{"Alpha", Sound()});
         s.printers.push_back(PrinterSpec{"ALPHA", Sound()});
         return testkit::BuildPak(s);
       },
       [] {
         // The finding is charged to the second of the two names and points at the start of its
         // record, where the name field lies.
         return std::vector<Expected>{{"error", "\"ALPHA\"", kHeader + kEntry, "directory[1].szPrinterName",
                                       "\"ALPHA\", which equals directory[0] \"Alpha\" when case is folded: only the first can be shown",
                                       "a name that no other printer has, whatever its case"}};
       },
       4},
      {"NameWithTrailingBlanks", [] { return OnePrinter(Sound(), "Alpha  "); },
       [] {
         return std::vector<Expected>{{"warning", "\"Alpha  \"", kHeader, "directory[0].szPrinterName",
                                       "trailing blanks in \"Alpha  \"", "a name that ends in a printable character"}};
       },
       0},
      {"NameWithTrailingBlanksUnderW", [] { return OnePrinter(Sound(), "Alpha  "); },
       [] {
         // The line is the same warning as without -W; what changes is the status, and with it the
         // summary, which reads FAIL (0 errors, 1 warning).
         return std::vector<Expected>{{"warning", "\"Alpha  \"", kHeader, "directory[0].szPrinterName",
                                       "trailing blanks in \"Alpha  \"", "a name that ends in a printable character"}};
       },
       4, true, {"-W"}},
      {"NameWithControlBytes", [] { return OnePrinter(Sound(), "Al\x01pha\n"); },
       [] {
         // Control bytes are shown as <01> and <0A> in the printer column as well as in the found
         // text, so a newline in a name can't split the finding over two lines.
         return std::vector<Expected>{{"error", "\"Al<01>pha<0A>\"", kHeader, "directory[0].szPrinterName",
                                       "control bytes in \"Al<01>pha<0A>\"", "a name of printable characters"}};
       },
       4},
      {"NameWithoutItsNul", [] { return OnePrinter(Sound(), std::string(40, 'N')); },
       [] {
         // Forty characters fill the name field to its last byte, leaving no room for the NUL; the
         // next byte already belongs to ulDataOffset.
         return std::vector<Expected>{{"error", "\"" + std::string(40, 'N') + "\"", kHeader, "directory[0].szPrinterName",
                                       "40 bytes without a NUL", "a name of at most 39 bytes and its NUL"}};
       },
       4},
      {"DescriptorLongerThanTheBlock",
       [] { return OnePrinter(SoundBlock(Layout::Kestrel).Set(DesField::usNumOfUICs, 200).Build()); },
       [] {
         // Just the constraint count was changed, yet the finding points at usBlockListSize,
         // because the sum of the three parts is what no longer fits. The block is then read with
         // wrong bounds, so other lines may appear too.
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + Pos(DesField::usBlockListSize), "stUIList.usBlockListSize",
                                       "a descriptor segment of 2612 bytes (152 + 60 + 12 x 200)",
                                       "at most the block's " + std::to_string(SoundSize()) + " bytes"}};
       },
       4, false},
      {"UiBlockWalkCutShort", [] { return OnePrinter(SoundBlock(Layout::Kestrel).Set(DesField::usNumOfBlocks, 3).Build()); },
       [] {
         // Two blocks of 30 bytes use up the whole list, so the walk stops at its end, and that is
         // the offset reported: where a third head would have to start.
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + kDes + kList, "stUIList.usNumOfBlocks",
                                       "the walk ends after 2 of 3 UI blocks", "3 block heads inside usBlockListSize = 60"}};
       },
       4},
      // The same damage in the two V1.0 layouts, whose layout is detected from the damaged block.
      {"UiBlockWalkCutShortInPloversLayout",
       [] { return PakOf(Layout::Plover, {SoundBlock(Layout::Plover).Set(DesField::usNumOfBlocks, 3).Build()}); },
       [] {
         // 150 is the size of Plover's descriptor; the UI list is 60 bytes as in Kestrel. PakOf
         // takes no name, and the printer is shown as "Printer 0".
         return std::vector<Expected>{{"error", "\"Printer 0\"", BlockAt(1) + 150 + kList, "stUIList.usNumOfBlocks",
                                       "the walk ends after 2 of 3 UI blocks", "3 block heads inside usBlockListSize = 60"}};
       },
       4},
      {"UiBlockWalkCutShortInBitternsLayout",
       [] { return PakOf(Layout::Bittern, {SoundBlock(Layout::Bittern).Set(DesField::usNumOfBlocks, 3).Build()}); },
       [] {
         return std::vector<Expected>{{"error", "\"Printer 0\"", BlockAt(1) + 144 + kList, "stUIList.usNumOfBlocks",
                                       "the walk ends after 2 of 3 UI blocks", "3 block heads inside usBlockListSize = 60"}};
       },
       4},
      {"UiEntriesPastTheList", [] { return OnePrinter(Patched(Sound(), kDes + 30 + 16, 5)); },
       [] {
         // The second UI block starts 30 bytes into the list and its entry count sits at byte 16
         // of its 18-byte head. After that head 60 - 30 - 18 = 12 bytes are left, room for 2
         // entries of 6 where the patched count says 5.
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + kDes + 30 + 16, "pBlockList[1].usNumOfEntries",
                                       "5 entries, of which 2 lie in the list", "entries that end by usBlockListSize = 60"}};
       },
       4},
      {"TextWithoutItsNul",
       [] {
         BlockBuilder b = SoundBlock(Layout::Kestrel);
         b.Set(DesField::ofsDeffont, b.AddPlain("Courier"));
         Bytes block = b.Build();
         // The font name was added last, so the block's final byte is its NUL. Anything added
         // after it would make this overwrite a different text.
         block.back() = 'X';
         return OnePrinter(block);
       },
       [] {
         BlockBuilder b = SoundBlock(Layout::Kestrel);
         // Repeats the AddPlain call on a fresh sound block to get the same offset; the two
         // lambdas must add the same text in the same order.
         const uint16_t at = b.AddPlain("Courier");
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + kDes + kList + kUic + at, "ofsDeffont", kCut, kCutFits}};
       },
       4},
      {"ReadOutsideTheSegment", [] { return OnePrinter(SoundBlock(Layout::Kestrel).Set(DesField::ofsPrType, 0x7000).Build()); },
       [] {
         // The finding points at the field that holds the bad offset, not at the place it leads
         // to. The segment's size is what remains of the block after the descriptor, the list and
         // the one constraint.
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + Pos(DesField::ofsPrType), "ofsPrType",
                                       "offset 0x7000 outside the information segment",
                                       "an offset below " + Hex(SoundSize() - kDes - kList - kUic) + ", the segment's size"}};
       },
       4},
      {"ConstraintOnABlockTheWalkDoesNotReach",
       [] { return OnePrinter(SoundBlock(Layout::Kestrel).AddUic({.block1 = 0, .mask1 = 1, .block2 = 5, .mask2 = 1}).Build()); },
       [] {
         // The sound block already has one constraint of 12 bytes, so the added one is record 1,
         // and its second half starts 6 bytes in. The list has two UI blocks, so 0 and 1 are the
         // indexes that fit.
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + kDes + kList + kUic + 6,
                                       "puicBlockList[1].uicEntry2.ofsUIBlock", "block index 5, which the walk does not reach",
                                       "a block index below 2"}};
       },
       4},
      {"HexRunWithoutItsClose",
       [] {
         uint16_t at;
         return OnePrinter(WithRaw(DesField::ofsTransferNor, std::string("ab<41\0", 6), &at));
       },
       [] {
         uint16_t at;
         WithRaw(DesField::ofsTransferNor, std::string("ab<41\0", 6), &at);
         // The added 2 skips the letters a and b: the finding points at the '<' that opens the
         // run, not at the start of the string.
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + kDes + kList + kUic + at + 2, "ofsTransferNor",
                                       kMalformed + "a hexadecimal run without its '>'", "a well-formed encoded string"}};
       },
       4},
      {"LongTokenCutByTheNul",
       [] {
         uint16_t at;
         return OnePrinter(WithRaw(DesField::ofsTransferNor, std::string("\xFF\xFF\0", 3), &at));
       },
       [] {
         uint16_t at;
         WithRaw(DesField::ofsTransferNor, std::string("\xFF\xFF\0", 3), &at);
         // Here the malformed token is the first thing in the string, so its offset is that of the
         // string itself.
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + kDes + kList + kUic + at, "ofsTransferNor",
                                       kMalformed + "0xFF bytes followed by the NUL", "a well-formed encoded string"}};
       },
       4},
      {"WordNumberAbove636",
       [] {
         uint16_t at;
         return OnePrinter(WithRaw(DesField::ofsTransferNor, std::string("\xFF\xFF\xFF\x10\0", 5), &at));
       },
       [] {
         uint16_t at;
         WithRaw(DesField::ofsTransferNor, std::string("\xFF\xFF\xFF\x10\0", 5), &at);
         // 3 x 254 + 0x10 - 128 = 650
         return std::vector<Expected>{{"error", "\"Alpha\"", BlockAt(1) + kDes + kList + kUic + at, "ofsTransferNor",
                                       kMalformed + "word number 650", "a word number from 0 to 636"}};
       },
       4},
  };
  return kDamages;
}

// gtest finds this by argument-dependent lookup and prints the row's name in failure messages in
// place of the struct's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Gives one line of check's output, such as "x.pak: error: (file): 0x0000002E: sNumOfPrinters: -1
// (fits: a count from 0 to 32767)". The offset is padded to eight digits here, while offsets
// inside the texts use Hex without padding.
std::string Line(const std::string& path, const Expected& e) {
  return path + ": " + e.severity + ": " + e.printer + ": " + Hex8(e.offset) + ": " + e.record + ": " + e.found +
         " (fits: " + e.fits + ")\n";
}

class CheckDamage : public testing::TestWithParam<Damage> {};

TEST_P(CheckDamage, FindsThePlantedDamage) {
  const Damage& d = GetParam();
  testkit::TempFile f(d.file());
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), d.extraArgs.begin(), d.extraArgs.end());
  args.push_back(f.path());
  const testkit::RunResult r = RunPaktool(args);
  EXPECT_EQ(r.status, d.status) << r.out << r.err;
  const std::vector<Expected> want = d.findings();
  // Comparing the whole output also proves that the damage causes no extra findings, and makes the
  // order of several findings count.
  if (d.wholeOutput) {
    std::string expected;
    size_t errors = 0;
    for (const Expected& e : want) {
      expected += Line(f.path(), e);
      errors += e.severity == "error";
    }
    const size_t warnings = want.size() - errors;
    // Each noun agrees with its own count, as in "FAIL (1 error, 0 warnings)". PASS or FAIL
    // follows the status and not the number of errors, since -W fails a file that has none.
    expected += f.path() + ": " + (d.status == 0 ? "PASS" : "FAIL") + " (" + std::to_string(errors) + " error" +
                (errors == 1 ? "" : "s") + ", " + std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s") + ")\n";
    EXPECT_EQ(r.out, expected);
  } else {
    for (const Expected& e : want) EXPECT_NE(r.out.find(Line(f.path(), e)), std::string::npos) << r.out;
  }
  // Findings belong on standard output, so standard error stays empty even when the status is 4.
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, CheckDamage, testing::ValuesIn(Damages()),
                         [](const testing::TestParamInfo<Damage>& i) { return i.param.name; });

// Sound files of every kind the project makes: nothing is found.
struct SoundFile {
  std::string name;
  std::function<Bytes()> file;
};

void PrintTo(const SoundFile& f, std::ostream* os) { *os << f.name; }

class CheckSound : public testing::TestWithParam<SoundFile> {};

// With -W a warning would change the status as well, so status 0 rules out both kinds of finding.
TEST_P(CheckSound, FindsNothing) {
  testkit::TempFile f(GetParam().file());
  const testkit::RunResult r = RunPaktool({"check", "-W", f.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, f.path() + ": PASS (0 errors, 0 warnings)\n");
  EXPECT_EQ(r.err, "");
}

std::vector<SoundFile> SoundFiles() {
  std::vector<SoundFile> files = {
      {"BundledSample", [] {
         const std::string s = ReadFile(std::string(KESTREL_EXAMPLES_DIR) + "/sample.pak");
         return Bytes(s.begin(), s.end());
       }}};
  for (Layout l : {Layout::Kestrel, Layout::Plover, Layout::Bittern}) {
    const std::string n = testkit::ProgramName(l);
    // The layout is captured by value because the function runs in the test, long after this loop
    // variable is gone.
    files.push_back({"ExamplesCompiledFor_" + n, [l] { return CompiledExamples(l); }});
    files.push_back({"BuilderBlockFor_" + n, [l] { return PakOf(l, {SoundBlock(l).Build()}); }});
    files.push_back({"RandomBuilderBlocksFor_" + n, [l] {
                       // A fixed seed for each layout makes the same 200 blocks on every run, so a
                       // failure can be repeated. All of them go into one file, which also
                       // exercises a long directory.
                       std::mt19937 rng(1234 + static_cast<int>(l));
                       std::vector<Bytes> blocks;
                       for (int i = 0; i < 200; ++i) blocks.push_back(RandomSoundBlock(l, rng));
                       return PakOf(l, blocks);
                     }});
  }
  // A header with an empty directory counts as sound.
  files.push_back({"NoPrinters", [] { return testkit::BuildPak(PakSpec{}); }});
  return files;
}

INSTANTIATE_TEST_SUITE_P(Project, CheckSound, testing::ValuesIn(SoundFiles()),
                         [](const testing::TestParamInfo<SoundFile>& i) { return i.param.name; });

// What is not a PAK file of a known generation, or cannot be read.
TEST(CheckInput, NotAPakFileExitsThree) {
  // Five bytes are also less than a header, but the signature is judged first: the status is 3,
  // not the 4 that a real PAK cut to 30 bytes gets.
  testkit::TempFile f(Bytes{'h', 'e', 'l', 'l', 'o'});
  const testkit::RunResult r = RunPaktool({"check", f.path()});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "paktool: " + f.path() + ": not a PAK file of a known generation (signature \"hello\")\n");
}

TEST(CheckInput, MissingFileExitsTwoWithTheHostsReason) {
  // The reason is the host's own error text, so this comparison expects the wording that POSIX
  // systems commonly give for a missing file.
  const testkit::RunResult r = RunPaktool({"check", "/nonexistent/x.pak"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "paktool: /nonexistent/x.pak: No such file or directory\n");
}

TEST(CheckInput, TheWorstStatusOfSeveralFilesWins) {
  testkit::TempFile good(OnePrinter(Sound()));
  testkit::TempFile bad(OnePrinter(Sound(), "Alpha", 0u));
  // Alone these files would give 0, 2 and 4. The missing one stands in the middle, so a result of
  // 4 also shows that the run goes on past it. -q keeps standard output empty despite the error
  // found.
  const testkit::RunResult r = RunPaktool({"check", "-q", good.path(), "/nonexistent/x.pak", bad.path()});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
}

// A translation may break its line or hold a tab, as a PPD's translation
// may; any other control byte in it is a warning.
TEST(CheckTexts, ATranslationMayBreakItsLine) {
  SoundBlockKnobs knobs;
  knobs.duplex[0].trans = "Off,\nfor\tgood\r";
  testkit::TempFile clean(OnePrinter(SoundBlock(Layout::Kestrel, knobs).Build()));
  const testkit::RunResult r = RunPaktool({"check", "-W", clean.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, clean.path() + ": PASS (0 errors, 0 warnings)\n");

  // The same knobs are used again with just this translation replaced, so the new warning can come
  // from nothing else. It is reported as entry 0 of UI block 1, the duplex block.
  knobs.duplex[0].trans = "Off\x01";
  testkit::TempFile odd(OnePrinter(SoundBlock(Layout::Kestrel, knobs).Build()));
  const testkit::RunResult w = RunPaktool({"check", "-W", odd.path()});
  EXPECT_EQ(w.status, 4);
  EXPECT_NE(w.out.find(": pBlockList[1].uiEntry[0].ofsTransString: control bytes in \"Off<01>\" (fits: a text of "
                       "printable characters)\n"),
            std::string::npos)
      << w.out;
}

// A Resolution block that names no default entry while iResDpi gives the
// default is the form the PPD listing reads as that default; another block
// without a default entry is a warning.
TEST(CheckTexts, AResolutionBlockMayLeaveItsDefaultToIResDpi) {
  // Adds a third UI block, index 2, with a single entry. Its usDefaultEntry of 1 is one past the
  // sole valid index 0, so it names no entry.
  auto file = [](const char* name, int16_t dpi) {
    testkit::BlockBuilder b = SoundBlock(Layout::Kestrel);
    b.Set(DesField::iResDpi, dpi);
    b.AddUiBlock({.name = name, .trans = "Resolution", .usDefaultEntry = 1, .entries = {{"300dpi", "300 dpi", "3"}}});
    return OnePrinter(b.Build());
  };
  // The one entry is 300dpi while iResDpi is 600: the check accepts the block although no entry
  // matches that value.
  testkit::TempFile resolution(file("Resolution", 600));
  EXPECT_EQ(RunPaktool({"check", "-W", resolution.path()}).out, resolution.path() + ": PASS (0 errors, 0 warnings)\n");
  // Each pair takes away one half of the exception: the right name with iResDpi at 0, then iResDpi
  // set but another name. The translation stays "Resolution" in both, so it is the block's name
  // that decides.
  for (const auto& [name, dpi] : {std::pair{"Resolution", 0}, std::pair{"Tray", 600}}) {
    testkit::TempFile other(file(name, static_cast<int16_t>(dpi)));
    const testkit::RunResult r = RunPaktool({"check", "-W", other.path()});
    EXPECT_EQ(r.status, 4) << name;
    EXPECT_NE(r.out.find(": pBlockList[2].usDefaultEntry: entry 1 (fits: an entry of the block, 0 to 0)\n"),
              std::string::npos)
        << r.out;
  }
}

// info's check column and line count their findings in words that agree.
TEST(InfoCounts, OneWarningIsAWarning) {
  // Two trailing blanks in the name are a handy way to get exactly one warning and no error.
  testkit::TempFile f(OnePrinter(Sound(), "Alpha  "));
  const testkit::RunResult r = RunPaktool({"info", f.path()});
  EXPECT_EQ(r.status, 0);
  // Zero takes the plural and one the singular. info exits with 0 here; it reports the counts and
  // leaves the list to check.
  EXPECT_NE(r.out.find("  check:      0 errors, 1 warning ('paktool check' lists them)\n"), std::string::npos) << r.out;
  // The blanks on both sides match the count as a cell of the check column, which the line tested
  // above, with its bracket after the word, would match as well.
  EXPECT_NE(r.out.find(" 1 warning "), std::string::npos) << r.out;
}

}  // namespace
