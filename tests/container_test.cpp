// The command line and the PAK container, run through the three built
// programs: usage, listing, lookup, every failure and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "inspector/command_line.h"
#include "format/pak_writer.h"
#include "testkit/printers.h"
#include "testkit/test_support.h"

using namespace testkit;

namespace {

constexpr Layout kLayouts[] = {Layout::Kestrel, Layout::Plover, Layout::Bittern};

// The same text is expected from all three programs, kestrel in the syntax line included.
const char kUsage[] =
    "Fenwright version 0.2\n"
    "Syntax: kestrel <pakfile> [<action>]\n\n"
    "Supported actions:\n\n"
    " L              List printers in driver PAK file <pakfile> (default)\n\n"
    " P \"<printer>\"  Generate a PIN-compatible PPD listing for <printer>\n"
    " R \"<printer>\"  View data for <printer> in a form optimized for readability\n"
    " V \"<printer>\"  View data for <printer>, formatted by its internal structure\n\n"
    " B \"<printer>\"  Dump binary data for <printer> in combined (raw/hex) format\n"
    " D \"<printer>\"  Dump binary data for <printer> as raw bytes\n"
    " X \"<printer>\"  Dump binary data for <printer> as hexadecimal bytes\n\n"
    "All output is to STDOUT.\n";

RunResult RunAs(Layout layout, const std::vector<std::string>& args) { return RunProgram(ProgramFor(layout), args); }

// Standard error is expected to be empty even for failures, because the programs write their error
// messages to standard output.
void ExpectRun(const RunResult& r, const std::string& out, int status) {
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, status);
}

// ---- The writer --------------------------------------------------------------

// Little-endian bytes of n-byte numbers, and a text padded with NULs to its field.
void Put(Bytes& b, uint32_t v, int n) {
  // Lowest byte first: 100 in four bytes gives 64 00 00 00 in hexadecimal. n may be at most 4,
  // since shifting a 32-bit number by 32 is undefined.
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The text must not be longer than its field: the subtraction is unsigned and would wrap to a huge
// count. A text that fills the field gets no NUL.
void PutText(Bytes& b, std::string_view text, size_t field) {
  b.insert(b.end(), text.begin(), text.end());
  b.insert(b.end(), field - text.size(), 0);
}

// Puts the expected file together by hand, field by field, and compares it with the output of
// WritePak. The header is 46 + 2 + 4 = 52 bytes and a record 40 + 4 × 4 = 56: name, offset, size,
// flags and a last number that is 0 here.
TEST(Writer, PlacesTheBlocksAfterTheDirectoryAndStoresWhatItIsGiven) {
  // The image holds spans over these two vectors, so they must stay alive and unchanged until the
  // last WritePak.
  const Bytes first = {1, 2, 3}, second = {9};
  PakImage image;
  image.signature = SignatureOf(Layout::Kestrel);
  image.printers.push_back({.name = "A", .data = ByteSpan{first.data(), first.size()}, .ulFlags = 5});
  image.printers.push_back({.name = std::string(40, 'B'), .data = ByteSpan{second.data(), second.size()},
                            .ulDataSize = 100});
  Bytes want;
  PutText(want, image.signature, 46);
  Put(want, 2, 2);  // sNumOfPrinters
  Put(want, 0, 4);
  PutText(want, "A", 40);
  Put(want, 52 + 2 * 56, 4);  // the first block right after the directory
  Put(want, 3, 4);
  Put(want, 5, 4);
  Put(want, 0, 4);
  PutText(want, std::string(40, 'B'), 40);  // all 40 bytes, no NUL
  // The second block starts where the three bytes of the first one end, at 167. The position
  // follows from the real length of the block and not from a size given in the record.
  Put(want, 52 + 2 * 56 + 3, 4);
  Put(want, 100, 4);  // as given, not the block's size
  Put(want, 0, 4);
  Put(want, 0, 4);
  want.insert(want.end(), {1, 2, 3, 9});
  EXPECT_EQ(WritePak(image), want);

  // The number of printers and an offset are now given outright, and WritePak must store them as
  // they are. The expected bytes are patched in place, because nothing else may move.
  image.sNumOfPrinters = -1;
  image.printers[0].ulDataOffset = 0x80000000u;
  // The count follows the 46-byte signature field, and -1 in two bytes is FF FF.
  want[46] = 0xFF;
  want[47] = 0xFF;
  // Record 0 starts at 52 and its offset field 40 bytes later. Little-endian puts 0x80 in the
  // fourth byte, and the first, 0xA4 until now, becomes 0; the two between are 0 already.
  want[52 + 40 + 3] = 0x80;
  want[52 + 40] = 0;
  EXPECT_EQ(WritePak(image), want);
}

TEST(CommandLine, NoArgumentsPrintsTheUsage) {
  for (Layout layout : kLayouts) ExpectRun(RunAs(layout, {}), kUsage, 0);
}

// The listing is also what an L with a printer name gives, the name being ignored, and what an
// unknown letter such as Q gives.
TEST(Listing, ShowsTheSignatureAndEveryRecord) {
  for (Layout layout : kLayouts) {
    TempFile f(BuildPak(TwoPlainPrinters(layout)));
    const std::string expected = SignatureOf(layout) +
                                 "\n==============\n"
                                 "2 printers defined:\n"
                                 " - Alpha Laser (offset 0xA4, 3 bytes, flags=0x10)\n"
                                 " - Beta Jet 600 (offset 0xA7, 2 bytes, flags=0xABCDEF)\n";
    ExpectRun(RunAs(layout, {f.path()}), expected, 0);
    ExpectRun(RunAs(layout, {f.path(), "L", "Beta Jet 600"}), expected, 0);
    ExpectRun(RunAs(layout, {f.path(), "Q", "Some Printer"}), expected, 0);
  }
}

// The count in the file decides how many records are listed, though both records are still
// described. It is shown as a signed number, so -1 is printed as -1 and lists nothing.
TEST(Listing, CountsOfZeroAndBelowListNothing) {
  PakSpec pak = TwoPlainPrinters(Layout::Kestrel);
  pak.sNumOfPrinters = 0;
  TempFile none(BuildPak(pak));
  ExpectRun(RunAs(Layout::Kestrel, {none.path()}), SignatureOf(Layout::Kestrel) + "\n==============\n0 printers defined:\n", 0);
  pak.sNumOfPrinters = -1;
  TempFile negative(BuildPak(pak));
  ExpectRun(RunAs(Layout::Kestrel, {negative.path()}),
            SignatureOf(Layout::Kestrel) + "\n==============\n-1 printers defined:\n", 0);
}

TEST(Listing, ADirectoryCutShortKeepsWhatItPrintedAndFails) {
  Bytes bytes = BuildPak(TwoPlainPrinters(Layout::Plover));
  // Keeps the header, the whole first record and 30 of the 56 bytes of the second. Records are
  // printed as they are read, so the first line appears before the error.
  bytes.resize(52 + 56 + 30);
  TempFile f(bytes);
  ExpectRun(RunAs(Layout::Plover, {f.path()}),
            SignatureOf(Layout::Plover) +
                "\n==============\n2 printers defined:\n"
                " - Alpha Laser (offset 0xA4, 3 bytes, flags=0x10)\n"
                "Error reading file (error 38)\n",
            38);
}

TEST(Listing, NamesWithoutTheirNulStopAtTheirField) {
  PakSpec pak = TwoPlainPrinters(Layout::Kestrel);
  // Forty characters fill the name field, so no NUL is left to end the text.
  pak.printers[0].name = std::string(40, 'N');
  pak.printers[0].ulFlags = 0;
  pak.printers.resize(1);
  TempFile f(BuildPak(pak));
  // The offset field that follows the name must not be read as text.
  ExpectRun(RunAs(Layout::Kestrel, {f.path()}),
            SignatureOf(Layout::Kestrel) + "\n==============\n1 printers defined:\n - " + std::string(40, 'N') +
                " (offset 0x6C, 3 bytes, flags=0x0)\n",
            0);
  // The lookup has to stop at the end of the field as well, and it ignores case here too.
  ExpectRun(RunAs(Layout::Kestrel, {f.path(), "D", std::string(40, 'n')}), "abc", 0);
}

TEST(Listing, NumbersAtTheEdgesOfTheirFields) {
  PakSpec pak;
  pak.signature = SignatureOf(Layout::Kestrel);
  // Offset and size are given here instead of being worked out from the empty block. The listing
  // prints them as unsigned numbers: 0xFFFFFFFF appears as 4294967295 and not as -1. The listing
  // succeeds although no such data is in the file.
  pak.printers.push_back({.name = "Edge", .data = {}, .ulFlags = 0xFFFFFFFFu, .ulDataOffset = 0, .ulDataSize = 0xFFFFFFFFu});
  pak.printers.push_back({.name = "", .data = {}, .ulFlags = 0, .ulDataOffset = 0x80000000u, .ulDataSize = 0});
  TempFile f(BuildPak(pak));
  ExpectRun(RunAs(Layout::Kestrel, {f.path()}),
            SignatureOf(Layout::Kestrel) +
                "\n==============\n2 printers defined:\n"
                " - Edge (offset 0x0, 4294967295 bytes, flags=0xFFFFFFFF)\n"
                " -  (offset 0x80000000, 0 bytes, flags=0x0)\n",
            0);
}

const char kInvalid[] = "Invalid PAK file signature!\n";
const char kError13[] = "Error reading file (error 13)\n";

// A signature that begins like the family's but is not the program's own gets the long explanation
// from the listing. X gives just the first line and the error, with the same exit status.
TEST(Signature, TheOtherVersionIsDiagnosedByTheListingOnly) {
  struct Case {
    Layout program;
    std::string fileSignature;
  };
  // The last two cases are near misses, the program's own signature with a space added and a bare
  // beginning of it. Comparing just a prefix would let the first of them through.
  const Case cases[] = {{Layout::Kestrel, SignatureOf(Layout::Plover)},
                        {Layout::Plover, SignatureOf(Layout::Kestrel)},
                        {Layout::Bittern, SignatureOf(Layout::Kestrel)},
                        {Layout::Kestrel, SignatureOf(Layout::Kestrel) + " "},
                        {Layout::Kestrel, "IBM DDPAK"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileSignature);
    PakSpec pak = TwoPlainPrinters(c.program);
    // The program's own printers are kept and just the signature is replaced, so the signature is
    // the sole reason for the failure.
    pak.signature = c.fileSignature;
    TempFile f(BuildPak(pak));
    ExpectRun(RunAs(c.program, {f.path(), "L"}),
              std::string(kInvalid) + " - Expected signature: " + SignatureOf(c.program) +
                  "\n - Found signature:    " + c.fileSignature +
                  "\nThis PAK file seems to have been created for a different printer driver.\n" + kError13,
              13);
    ExpectRun(RunAs(c.program, {f.path(), "X"}), std::string(kInvalid) + kError13, 13);
  }
}

// A signature that differs in the case of its first letters does not count as the family, so even
// the listing gives the short message. An empty file is treated the same way.
TEST(Signature, AnotherFamilyOrAShortHeaderIsInvalid) {
  PakSpec pak = TwoPlainPrinters(Layout::Kestrel);
  pak.signature = "ibm ddpak V1.2";
  TempFile otherCase(BuildPak(pak));
  TempFile empty(Bytes{});
  const std::string prefix = SignatureOf(Layout::Kestrel);  // without its NUL
  // The file ends after the text of the signature, short of the 46-byte field, so the header is
  // incomplete although the text itself is right.
  TempFile shortHeader(Bytes(prefix.begin(), prefix.end()));
  for (Layout layout : kLayouts) {
    ExpectRun(RunAs(layout, {otherCase.path()}), std::string(kInvalid) + kError13, 13);
    ExpectRun(RunAs(layout, {empty.path()}), std::string(kInvalid) + kError13, 13);
    ExpectRun(RunAs(layout, {empty.path(), "B"}), std::string(kInvalid) + kError13, 13);
    ExpectRun(RunAs(layout, {shortHeader.path(), "D"}), std::string(kInvalid) + kError13, 13);
  }
  // The listing diagnoses a short header of the family, whatever follows.
  ExpectRun(RunAs(Layout::Kestrel, {shortHeader.path()}),
            std::string(kInvalid) +
                " - Expected signature: " + prefix + "\n - Found signature:    " + prefix + "\n"
                "This PAK file seems to have been created for a different printer driver.\n" + kError13,
            13);
}

TEST(Lookup, NamesMatchInAnyCaseButNotByPrefix) {
  PakSpec pak = TwoPlainPrinters(Layout::Bittern);
  // Equal to "Beta Jet 600" when case is ignored. The search takes the first match, so the next
  // line expects "xy" and not "dup".
  pak.printers.push_back({.name = "BETA JET 600", .data = {'d', 'u', 'p'}});
  TempFile f(BuildPak(pak));
  ExpectRun(RunAs(Layout::Bittern, {f.path(), "D", "beta jet 600"}), "xy", 0);
  ExpectRun(RunAs(Layout::Bittern, {f.path(), "D", "ALPHA laser"}), "abc", 0);
  ExpectRun(RunAs(Layout::Bittern, {f.path(), "D"}), "abc", 0);  // no name: the first printer
  const std::string notFound = "The requested printer was not found\nError reading file (error 2)\n";
  ExpectRun(RunAs(Layout::Bittern, {f.path(), "D", "Beta"}), notFound, 2);
  ExpectRun(RunAs(Layout::Bittern, {f.path(), "D", "Beta Jet 6000"}), notFound, 2);
  // An empty name is still a name and is searched for; leaving the argument out is what selects
  // the first printer.
  ExpectRun(RunAs(Layout::Bittern, {f.path(), "D", ""}), notFound, 2);
}

TEST(Lookup, WithoutANameTheFirstRecordIsReadWhateverTheCount) {
  PakSpec pak = TwoPlainPrinters(Layout::Kestrel);
  // Both records stay in the file. The search by name is bounded by the count and so looks at none
  // of them, while reading without a name does not consult the count.
  pak.sNumOfPrinters = 0;
  TempFile f(BuildPak(pak));
  ExpectRun(RunAs(Layout::Kestrel, {f.path(), "D"}), "abc", 0);
  ExpectRun(RunAs(Layout::Kestrel, {f.path(), "D", "Alpha Laser"}),
            "The requested printer was not found\nError reading file (error 2)\n", 2);
}

// One leading "-" or "/" is skipped and the next character decides, in either case, so "dump" and
// "-Dverbose" both mean D. With "--d" the character after the first dash is another dash, which is
// no action, and the listing is printed.
TEST(CommandLine, ActionLetters) {
  TempFile f(BuildPak(TwoPlainPrinters(Layout::Kestrel)));
  const std::string listing = SignatureOf(Layout::Kestrel) +
                              "\n==============\n2 printers defined:\n"
                              " - Alpha Laser (offset 0xA4, 3 bytes, flags=0x10)\n"
                              " - Beta Jet 600 (offset 0xA7, 2 bytes, flags=0xABCDEF)\n";
  // An empty action, a lone dash or slash and a byte outside ASCII must be taken without failing
  // and fall back to the listing.
  const std::pair<std::string, std::string> cases[] = {
      {"d", "abc"},       {"D", "abc"},       {"/d", "abc"},    {"-D", "abc"},     {"dump", "abc"},
      {"-Dverbose", "abc"}, {"x", "61 62 63 "}, {"/X", "61 62 63 "}, {"--d", listing}, {"", listing},
      {"-", listing},     {"/", listing},     {"l", listing},   {"\xE4", listing}, {"Z", listing},
  };
  for (const auto& [action, out] : cases) {
    SCOPED_TRACE(action);
    ExpectRun(RunAs(Layout::Kestrel, {f.path(), action}), out, 0);
  }
}

// Separates the ways an open can fail: a missing file in an existing directory gives 2, a missing
// directory on the way 3, a file used as a directory also 3, and a directory in place of the file
// 5.
TEST(Failures, OpenErrors) {
  TempFile f(BuildPak(TwoPlainPrinters(Layout::Kestrel)));
  const std::string missing = f.dir() + "/missing.pak";
  ExpectRun(RunAs(Layout::Kestrel, {missing, "V"}),
            "The file \"" + missing + "\" was not found.\nError reading file (error 2)\n", 2);
  ExpectRun(RunAs(Layout::Kestrel, {f.dir() + "/no/such/dir/x.pak"}),
            "The specified path was not found.\nError reading file (error 3)\n", 3);
  ExpectRun(RunAs(Layout::Kestrel, {f.path() + "/x.pak"}),  // a file used as a directory
            "The specified path was not found.\nError reading file (error 3)\n", 3);
  ExpectRun(RunAs(Layout::Kestrel, {f.dir()}), "Access denied.\nError reading file (error 5)\n", 5);
}

TEST(Failures, DirectoryAndBlockReads) {
  // The directory ends inside the first record.
  Bytes cutDirectory = BuildPak(TwoPlainPrinters(Layout::Kestrel));
  // Leaves 20 bytes of the first record. Reading the first printer without a name and searching
  // for one both need the whole record, so both end with error 38.
  cutDirectory.resize(52 + 20);
  TempFile cut(cutDirectory);
  ExpectRun(RunAs(Layout::Kestrel, {cut.path(), "D"}), "Error reading file (error 38)\n", 38);
  ExpectRun(RunAs(Layout::Kestrel, {cut.path(), "D", "Alpha Laser"}), "Error reading file (error 38)\n", 38);

  PakSpec pak = TwoPlainPrinters(Layout::Kestrel);
  // A size of 0 is reported with the message for failed memory and error 8, before any data is
  // read.
  pak.printers[0].ulDataSize = 0;
  pak.printers[1].ulDataSize = 100;  // runs past the end of the file
  TempFile sizes(BuildPak(pak));
  ExpectRun(RunAs(Layout::Kestrel, {sizes.path(), "X", "alpha laser"}),
            "malloc() failed - out of memory?\nError reading file (error 8)\n", 8);
  ExpectRun(RunAs(Layout::Kestrel, {sizes.path(), "X", "beta jet 600"}),
            "Error reading device data.\nError reading file (error 38)\n", 38);

  pak = TwoPlainPrinters(Layout::Kestrel);
  // Read as a signed 32-bit number this is below zero, so setting the position fails with 131. The
  // next offset is still positive: there the position is accepted and it is the read that fails,
  // with 38 and one more line of text.
  pak.printers[0].ulDataOffset = 0x90000000u;  // a negative file position
  pak.printers[1].ulDataOffset = 0x7FFFFFF0u;  // far past the end
  TempFile offsets(BuildPak(pak));
  ExpectRun(RunAs(Layout::Kestrel, {offsets.path(), "B"}), "Error reading file (error 131)\n", 131);
  ExpectRun(RunAs(Layout::Kestrel, {offsets.path(), "B", "Beta Jet 600"}),
            "Error reading device data.\nError reading file (error 38)\n", 38);
}

// Two bytes are enough to check that a short last row is padded in both columns, so that the frame
// stays aligned.
TEST(Dumps, ThroughTheProgram) {
  TempFile f(BuildPak(TwoPlainPrinters(Layout::Plover)));
  ExpectRun(RunAs(Layout::Plover, {f.path(), "B", "Beta Jet 600"}),
            "     +------------------------------------------------+----------------+\n"
            "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "+----+------------------------------------------------+----------------+\n"
            "|0000|78 79                                           |xy              |\n"
            "+----+------------------------------------------------+----------------+\n"
            "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
            "     +------------------------------------------------+----------------+\n",
            0);
  // D writes the block's bytes exactly, line feeds and NULs included.
  PakSpec pak;
  pak.signature = SignatureOf(Layout::Bittern);
  const Bytes raw = {'\n', 0, '\r', '\n', 0xFF};
  pak.printers.push_back({.name = "Raw", .data = raw});
  TempFile rawFile(BuildPak(pak));
  // The length 5 is given because a string made from the literal alone would end at the NUL, after
  // one byte.
  ExpectRun(RunAs(Layout::Bittern, {rawFile.path(), "D"}), std::string("\n\0\r\n\xFF", 5), 0);
}

// A process hands back just eight bits of its exit status on POSIX systems, so 256 passed on as it
// is would arrive as 0 and look like success. Larger results are therefore held at 255, and 255
// itself is unchanged.
TEST(ExitStatus, ResultsAbove255Exit255) {
  EXPECT_EQ(ExitStatusFor(0), 0);
  EXPECT_EQ(ExitStatusFor(38), 38);
  EXPECT_EQ(ExitStatusFor(255), 255);
  EXPECT_EQ(ExitStatusFor(256), 255);
  EXPECT_EQ(ExitStatusFor(0xFFFFFFFFu), 255);
}

}  // namespace
