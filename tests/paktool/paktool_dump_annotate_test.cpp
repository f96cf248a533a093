// dump --annotate and --color: the table's rows with the fields and records
// that start in them, and the bytes coloured by the kind of what holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "format/layout.h"
#include "paktool/annotated_dump.h"
#include "paktool/file_map.h"
#include "testkit/paktool_test_support.h"

using namespace paktoolkit;

namespace {

// The tests compare the whole output as text, so this frame fixes the widths too: 8 digits of
// offset, 48 columns of hex (16 bytes of two digits and a blank) and 16 of characters.
const std::string kHead =
    "         +------------------------------------------------+----------------+\n"
    "         |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "+--------+------------------------------------------------+----------------+\n";
const std::string kFoot =
    "+--------+------------------------------------------------+----------------+\n"
    "         |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "         +------------------------------------------------+----------------+\n";

// Eight digits and the NUL fit easily in 16 characters, since a 32-bit value never needs more than
// eight hex digits.
std::string Hex8(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%08X", v);
  return s;
}

// One UI block "Duplex" with the one entry "None": its name lands at offset
// 1 of the information segment (the builder's leading NUL is at 0), the
// entry's keyword after it at 8.
Bytes DuplexPak() {
  testkit::BlockBuilder b(Layout::Kestrel);
  // "Duplex" and its NUL take 7 bytes from offset 1, which puts "None" at 8. Strings given as
  // nullopt show up in the dumps as offset 0.
  b.AddUiBlock({.name = "Duplex", .trans = std::nullopt, .usSelectType = 1, .entries = {{"None", std::nullopt, std::nullopt}}});
  return PakOf(Layout::Kestrel, {b.Build()});
}

// A row in which no field starts gets no lines under it, as at 0x10 and 0x30. The count of
// printers is at 0x2E, so it is named under row 0x20 at +E. The header is 52 bytes, which leaves 4
// for the last row.
TEST(DumpAnnotate, TheHeadersFieldsFollowTheRowsTheyStartIn) {
  testkit::TempFile f(DuplexPak());
  const testkit::RunResult r = RunPaktool({"dump", "--annotate", "--header", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kHead +
            "|00000000|49 42 4D 20 44 44 50 41 4B 20 56 31 2E 32 00 00 |IBM DDPAK V1.2..|\n"
            "          +0  PakHeader\n"
            "          +0  szSignature = \"IBM DDPAK V1.2\"\n"
            "|00000010|00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 |................|\n"
            "|00000020|00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 |................|\n"
            "          +E  sNumOfPrinters = 1\n"
            "|00000030|00 00 00 00                                     |....            |\n" +
            kFoot);
  EXPECT_EQ(r.err, "");
}

TEST(DumpAnnotate, AUiBlockItsFieldsAndItsEntryAreNamedWithTheirValues) {
  testkit::TempFile f(DuplexPak());
  // This is the offset in the file: 52 bytes of header, 56 for the one directory record, then the
  // DESPPD. The --offset given below leaves out the first two because with -p it counts from the
  // start of the printer's block, while the row labels still count from the start of the file.
  const uint32_t list = 52 + 56 + DesppdSize(Layout::Kestrel);
  const testkit::RunResult r = RunPaktool(
      {"dump", "-a", "-p", "printer 0", "--offset", std::to_string(DesppdSize(Layout::Kestrel)), "-n", "24", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  // Where several things start at one byte, the outer comes first: the list, its block, then the
  // field. The 24 bytes asked for are the 18 of the block's fixed fields, up to and including
  // usNumOfEntries, and the 6 of its one entry.
  EXPECT_EQ(r.out, kHead +
            "|" + Hex8(list) + "|01 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 |................|\n"
            "          +0  pBlockList (1)\n"
            "          +0  pBlockList[0] \"Duplex\"\n"
            "          +0  ofsUIName = 1\n"
            "          +2  ofsUITransString = 0\n"
            "          +4  usOrderDep = 0\n"
            "          +6  usDisplayOrder = 0\n"
            "          +8  usUILocation = 0\n"
            "          +A  usSelectType = 1\n"
            "          +C  ucGroupType = 0\n"
            "          +D  ucPanelID = 0\n"
            "          +E  usDefaultEntry = 0\n"
            "|" + Hex8(list + 16) + "|01 00 08 00 00 00 00 00                         |........        |\n"
            "          +0  usNumOfEntries = 1\n"
            "          +2  entries (1)\n"
            "          +2  entry[0] \"None\"\n"
            "          +2  ofsOption = 8\n"
            "          +4  ofsTransString = 0\n"
            "          +6  ofsValue = 0\n" +
            kFoot);
}

// A row of the table as the rules have it: the label, each byte's pair and
// a blank, blanks for the bytes the row lacks, and each byte as itself when
// it is printable ASCII, else '.'.
std::string Row(const Bytes& file, uint32_t at, size_t n) {
  // The caller must keep n at 16 or less, as the padding is worked out by unsigned subtraction,
  // and at + n within the file. With n = 4 the pairs take 12 columns and 36 blanks follow; the
  // characters get 12 blanks.
  std::string pairs, chars;
  for (size_t k = 0; k < n; ++k) {
    // Two digits, a blank and the NUL fill this exactly.
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", file[at + k]);
    pairs += pair;
    chars += file[at + k] >= 0x20 && file[at + k] <= 0x7E ? static_cast<char>(file[at + k]) : '.';
  }
  return "|" + Hex8(at) + "|" + pairs + std::string(48 - pairs.size(), ' ') + "|" + chars +
         std::string(16 - chars.size(), ' ') + "|\n";
}

TEST(DumpAnnotate, EachDirectoryRecordFollowsTheRowItStartsInWhateverRowsItSpans) {
  const Bytes block = DuplexPak();  // a whole file: its block is what follows its directory
  // Dropping the header and the single directory record leaves the bare block, which can then be
  // packed twice under a directory of two records.
  const Bytes b(block.begin() + 52 + 56, block.end());
  const Bytes file = PakOf(Layout::Kestrel, {b, b});
  testkit::TempFile f(file);
  const testkit::RunResult r = RunPaktool({"dump", "--annotate", "--directory", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The records at 0x34 and 0x6C, 56 bytes each: the name, then ulDataOffset,
  // ulDataSize and ulFlags at +0x28, +0x2C and +0x30.
  const std::string size = std::to_string(b.size()), second = std::to_string(0xA4 + b.size());
  // Rows count from the start of the part dumped, 0x34, not from a multiple of 16. The second
  // record, at 0x6C, therefore falls at +8 of row 0x64, after the first one's ulFlags. The
  // directory ends at 0x34 + 2 * 56 = 0xA4, which is 164, the first block's offset; the second
  // block follows at that plus the size of one.
  EXPECT_EQ(r.out, kHead + Row(file, 0x34, 16) +
            "          +0  directory\n"
            "          +0  PrinterEntry[0] \"Printer 0\"\n"
            "          +0  szPrinterName = \"Printer 0\"\n" +
            Row(file, 0x44, 16) + Row(file, 0x54, 16) +
            "          +8  ulDataOffset = 164\n"
            "          +C  ulDataSize = " + size + "\n" +
            Row(file, 0x64, 16) +
            "          +0  ulFlags = 0\n"
            "          +8  PrinterEntry[1] \"Printer 1\"\n"
            "          +8  szPrinterName = \"Printer 1\"\n" +
            Row(file, 0x74, 16) + Row(file, 0x84, 16) + Row(file, 0x94, 16) +
            "          +0  ulDataOffset = " + second + "\n"
            "          +4  ulDataSize = " + size + "\n"
            "          +8  ulFlags = 0\n" +
            kFoot);
}

// With -n 20 the second row holds 4 bytes. The reset comes right after the last digit, so neither
// the padding nor the frame is coloured, and the character column has to set its colour again.
TEST(DumpColor, AlwaysColoursEachRunOfOneKindAndResetsAtEachColumnsEnd) {
  testkit::TempFile f(DuplexPak());
  const testkit::RunResult r = RunPaktool({"dump", "--color=always", "--header", "-n", "20", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kHead +
            "|00000000|\033[33m49 42 4D 20 44 44 50 41 4B 20 56 31 2E 32 00 00\033[0m |\033[33mIBM DDPAK V1.2..\033[0m|\n"
            "|00000010|\033[33m00 00 00 00\033[0m                                     |\033[33m....\033[0m            |\n" +
            kFoot);
}

TEST(DumpColor, BytesOfDifferentKindsTakeTheirOwnColours) {
  testkit::TempFile f(DuplexPak());
  // The directory's last 4 bytes (its record's gap), then DESPPD's first.
  const testkit::RunResult r = RunPaktool({"dump", "--color", "-n", "6", "--offset", "0x68", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The second colour follows the first with no reset between them, and the blank before it still
  // belongs to the first run. Six pairs without their last blank are 17 columns, so 31 blanks fill
  // the 48.
  EXPECT_EQ(r.out, kHead +
            "|00000068|\033[93m00 00 00 00 \033[1;94m00 00\033[0m" + std::string(31, ' ') + "|"
            "\033[93m....\033[1;94m..\033[0m          |\n" +
            kFoot);
}

// The escapes in the rows are the same as without --annotate. Only the signature is named, because
// the 20 bytes end before sNumOfPrinters at 0x2E.
TEST(DumpColor, OnlyTheBytesCarryTheColourNotTheLines) {
  testkit::TempFile f(DuplexPak());
  const testkit::RunResult r = RunPaktool({"dump", "--color=always", "--annotate", "--header", "-n", "20", f.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kHead +
            "|00000000|\033[33m49 42 4D 20 44 44 50 41 4B 20 56 31 2E 32 00 00\033[0m |\033[33mIBM DDPAK V1.2..\033[0m|\n"
            "          +0  PakHeader\n"
            "          +0  szSignature = \"IBM DDPAK V1.2\"\n"
            "|00000010|\033[33m00 00 00 00\033[0m                                     |\033[33m....\033[0m            |\n" +
            kFoot);
}

TEST(DumpColor, EveryKindOfBytesHasAColourOfItsOwnThatReadsOnBlack) {
  // Blue (34) and black (30) are all but invisible on a black background.
  std::vector<std::string> seen;
  // kBlock and kSegment are left out because they share the colour of kFile and would fail the
  // check for duplicates; they are compared after the loop.
  for (RegionKind kind : {RegionKind::kHeader, RegionKind::kDirectory, RegionKind::kDescriptor, RegionKind::kUiBlock,
                          RegionKind::kUiEntry, RegionKind::kConstraint, RegionKind::kString, RegionKind::kTable,
                          RegionKind::kFile}) {
    const std::string sgr = ByteColour(kind);
    EXPECT_EQ(sgr.find("[34m"), std::string::npos) << RegionKindName(kind);
    EXPECT_EQ(sgr.find("[30m"), std::string::npos) << RegionKindName(kind);
    // The colour is looked up before it is added to the list, so a kind is compared only with
    // those before it. A new kind has to be added to the loop to be checked at all.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), sgr), 0) << RegionKindName(kind) << " shares " << sgr;
    seen.push_back(sgr);
  }
  // A block, a segment and the file's own bytes are claimed by nothing smaller.
  EXPECT_STREQ(ByteColour(RegionKind::kBlock), ByteColour(RegionKind::kFile));
  EXPECT_STREQ(ByteColour(RegionKind::kSegment), ByteColour(RegionKind::kFile));
}

TEST(DumpAnnotate, ControlBytesOfATextAreShownAsHexNotSentToTheTerminal) {
  testkit::BlockBuilder b(Layout::Kestrel);
  // Sent as they are, ESC [2J would clear the screen and the newline would break the annotation in
  // two. An octal escape takes three digits at most, so the bracket after \033 stays a character
  // of its own.
  b.AddUiBlock({.name = "Du\033[2Jplex\nX", .trans = std::nullopt, .usSelectType = 1, .entries = {{"None", std::nullopt, std::nullopt}}});
  testkit::TempFile f(PakOf(Layout::Kestrel, {b.Build()}));
  const uint32_t list = 52 + 56 + DesppdSize(Layout::Kestrel);
  // One byte is enough: a field is named when it starts in the range, even if it ends past it, as
  // the two-byte ofsUIName does. The block's name is shown in full though its text lies outside
  // the range.
  const testkit::RunResult r = RunPaktool(
      {"dump", "-a", "-p", "printer 0", "--offset", std::to_string(DesppdSize(Layout::Kestrel)), "-n", "1", f.path()});
  EXPECT_EQ(r.out, kHead +
            "|" + Hex8(list) + "|01                                              |.               |\n"
            "          +0  pBlockList (1)\n"
            "          +0  pBlockList[0] \"Du<1B>[2Jplex<0A>X\"\n"
            "          +0  ofsUIName = 1\n" +
            kFoot);
}

TEST(DumpColor, AutoAndNeverLeaveAPipedTableAsItIs) {
  testkit::TempFile f(DuplexPak());
  // The run without --color is the reference. The output is captured and not a terminal, so auto
  // has to choose no colour, the same as never.
  const testkit::RunResult plain = RunPaktool({"dump", "--header", f.path()});
  for (const char* when : {"--color=auto", "--color=never"}) {
    const testkit::RunResult r = RunPaktool({"dump", when, "--header", f.path()});
    EXPECT_EQ(r.out, plain.out) << when;
  }
}

// The file is a sound one, so the status 1 can come only from the options. The message names the
// word refused and lists those accepted.
TEST(DumpColor, BadWordsAreUsageErrors) {
  testkit::TempFile f(DuplexPak());
  const testkit::RunResult c = RunPaktool({"dump", "--color=sometimes", f.path()});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.err, "paktool: dump: unknown --color 'sometimes' (auto, always, never); try 'paktool dump --help'\n");
  // Annotations are lines between the table's rows, and asking for them in another format is
  // refused, not silently ignored.
  const testkit::RunResult a = RunPaktool({"dump", "--annotate", "-f", "hex", f.path()});
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.err, "paktool: dump: --annotate goes with the table format only; try 'paktool dump --help'\n");
}

}  // namespace
