// The readable report (action R), compared whole with texts written out by
// hand and composed section by section (Report below). Several lines end in
// blanks: a label padded to column 38 followed by an empty value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "format/layout.h"
#include "testkit/pak_builder.h"
#include "testkit/printers.h"
#include "testkit/test_support.h"
#include "inspector/views.h"

namespace {

using testkit::BlockBuilder;
using testkit::Bytes;
using testkit::ProfileOf;

// Asks the layout tables whether a field exists, so that one builder function can fill a block for
// any layout and skip what that layout has no room for.
bool Stores(Layout layout, DesField field) { return HasDesField(layout, field); }

// Calls ShowReadable in-process on a hand-built directory entry and returns what it wrote as one
// string. No file is involved, so a test picks the layout, the directory name and the bytes of the
// block independently. The span only borrows the block, which must stay alive until Capture
// returns.
std::string Readable(Layout layout, const char* printerName, const Bytes& block) {
  PrinterEntry entry{};
  // The copy is capped at the size of the field and the entry starts zeroed, so a shorter name is
  // followed by NULs. A name that fills the field completely gets no terminator.
  std::memcpy(entry.szPrinterName, printerName, std::min(std::strlen(printerName), sizeof entry.szPrinterName));
  // The entry's size is taken from the block itself, so for a shortened block the directory entry
  // and the span agree on the length.
  entry.ulDataSize = static_cast<uint32_t>(block.size());
  return testkit::Capture([&](FILE* out) {
    ShowReadable(out, entry, ByteSpan{block.data(), block.size()}, ProfileOf(layout));
  });
}

// ---- The report, section by section ----------------------------------------------
//
// Every whole-report test composes its expected text here. Each member of
// Report holds the lines below one section's head as a block with every field
// 0 writes them: an offset of 0 names the NUL at the start of the information
// segment, so the printer name and the PPD file name stand empty (their lines
// end in the label's padding) and every command is "(none)". A test spells out
// the sections it is about and leaves the rest as they are.

const char kBasicHead[] = "\nBasic Data\n----------\n";
// The blank line before a section belongs to its head, not to the end of the section above. A
// section body therefore ends in exactly one newline, and an empty body would not disturb the
// spacing.
const char kPageHead[] = "\nPage Properties\n---------------\n";
const char kInputHead[] = "\nInput Trays\n-----------\n";
const char kOutputHead[] = "\nOutput Trays\n------------\n";
const char kFontsHead[] = "\nFonts\n-----\n";
const char kFormsHead[] = "\nForms\n-----\n";
// This head and the next start with two newlines, so two blank lines stand before them where the
// earlier sections have one.
const char kItemsHead[] = "\n\nUser Interface Items\n--------------------\n";
const char kConstraintsHead[] = "\n\nUser Interface Constraints\n--------------------------\n";

// Tests fill this with designated initializers, which must follow the order of declaration here. A
// member that is named replaces its default text whole, nothing is merged, so a test that changes
// one line has to repeat the other lines of that section.
struct Report {
  // Values begin in column 38, after 37 characters of label and blanks. The two lines with nothing
  // after the padding keep their trailing blanks, and an editor that strips them breaks every test
  // that compares a whole report with this default.
  std::string basic =  // Basic Data up to the default resolution
      "Language level:                      0\n"
      "Password:                            (none)\n"
      "PPM:                                 0\n"
      "FreeVM:                              0\n"
      "Printer type:                        (none)\n"
      "Printer name:                        \n"
      "ColorDevice:                         0\n"
      "FileSystem:                          0\n"
      "PC Filename:                         \n"
      "Default DPI:                         0\n";
  // Empty by default, because with no resolutions set the report has not even a heading here.
  // These lines fall in the middle of Basic Data, which is why that section is split into three
  // members.
  std::string resolutions;  // kestrel's TrueType line and the resolution list
  // The longest labels here take 36 characters, which leaves a single blank before column 38 and
  // so sets the width for the other labels.
  std::string commands =    // the rest of Basic Data
      "ScreenAngle:                         0\n"
      "ScreenFreq:                          0\n"
      "Reset command:                       (none)\n"
      "ExitServer command:                  (none)\n"
      "Transfer Normalized command:         (none)\n"
      "Transfer Normalized.Inverse command: (none)\n"
      "JCLBegin/InitPostScriptMode command: (none)\n"
      "JCLToPSInterpreter command:          (none)\n"
      "JCLEnd/TermPostScriptMode command:   (none)\n";
  // The line for imageable coordinate pairs has one blank after its label instead of the padding.
  // The compare is exact, so it has to stay that way in every text that replaces this section.
  std::string page =
      "Variable paper:                      0\n"
      "Paper dimension pairs:               0\n"
      "Imageable coordinate pairs: 0\n"
      "Custom Page Size command:            (none)\n"
      "Custom Page min width:               0\n"
      "Custom Page max width:               0\n"
      "Custom Page min height:              0\n"
      "Custom Page max height:              0\n";
  std::string input =
      "Manual Feed:                         0\n"
      "Manual Feed set command:             (none)\n"
      "Manual Feed unset disable:           (none)\n"
      "Default input tray:                  (none)\n"
      "Input tray pairs:                    0\n"
      "Input tray paper sizes:              0\n";
  // The output order is the one flag in these sections that is shown as a word: 0 gives Normal,
  // and the tests below expect Reverse for both 1 and -1.
  std::string output =
      "Default output order:                Normal\n"
      "Normal Output command:               (none)\n"
      "Reverse Output command:              (none)\n"
      "Default output tray:                 (none)\n"
      "Output tray pairs:                   0\n";
  // With a font list offset of 0 and a count of 0 no name line follows. The same offset with a
  // count of 3 gives one "(none)" line, as the sparse case shows.
  std::string fonts =
      "Default font:                        (none)\n"
      "Supported hardware fonts:            0\n";
  std::string forms = "Number of forms:                     0\n";
  // The size line covers the whole list. The expected texts in this file agree on 18 bytes for
  // each item plus 6 for each of its values, so one item with two values gives 18 + 2 * 6 = 30.
  std::string items =  // the list's size and count, then each item from its blank line
      "Total size of UI list:               0\n"
      "Number of UI items:                  0\n";
  std::string constraints = "Number of mutually exlusive item sets: 0\n";
};

// The whole report of the printer the directory calls printerName.
std::string ReadableReport(const std::string& printerName, const Report& r) {
  // The banner is framed by two lines of 78 equal signs.
  const std::string rule(78, '=');
  // The order of this sum is the order of the report, with the resolutions set between the two
  // halves of Basic Data. The banner takes the directory's name for the printer, while the
  // "Printer name:" line in the basic section comes from the block, so the two can differ.
  return rule + "\nPRINTER PAK ENTRY  -  \"" + printerName + "\"\n" + rule + "\n" +  //
         kBasicHead + r.basic + r.resolutions + r.commands +                       //
         kPageHead + r.page + kInputHead + r.input + kOutputHead + r.output +      //
         kFontsHead + r.fonts + kFormsHead + r.forms +                             //
         kItemsHead + r.items + kConstraintsHead + r.constraints;
}

// The head of a UI item with every field 0 but its name and its count of
// values, and the three lines of a value with a name and nothing else.
std::string BareItem(const std::string& name, int k, int values) {
  // The leading newline is the blank line that separates an item from whatever stands before it.
  // The number in parentheses is the item's index from 0, the same index a constraint uses to
  // refer to it. The words Any, PickOne, Job property and IBM are how fields holding 0 are shown.
  return "\n"
         "* \"" + name + "\"  (" + std::to_string(k) + ")\n" +
         "   Translation string:               \"(none)\"\n"
         "   Order index value:                0\n"
         "   Display order:                    0\n"
         "   Location:                         Any\n"
         "   UI selection type:                PickOne\n"
         "   Scope:                            Job property\n"
         "   Panel ID:                         IBM\n"
         "   Default value:                    0\n"
         "   Number of values:                 " + std::to_string(values) + "\n";
}

// Name and translation stand in quotes even when they are missing, but a missing value is written
// as a bare (none). The number k is the position of the value in its item and also its bit in a
// constraint mask.
std::string BareEntry(const std::string& name, int k) {
  return "   - Name:                           \"" + name + "\"  (" + std::to_string(k) + ")\n" +
         "     Translation:                    \"(none)\"\n" +
         "     Value:                          (none)\n";
}

// ---- Sparse blocks -------------------------------------------------------------

struct SparseCase {
  // Serves both as the printer's name in the directory and as the suffix of the test's name, so it
  // may hold only letters, digits and underscores and must differ between cases.
  const char* name;
  Layout layout;
  // A function rather than ready-made bytes, so the block is built when the test runs and not
  // while the cases are being registered.
  Bytes (*build)();
  std::string (*expected)();
};

// Every string offset 0, with a text at the very start of the segment: only
// the printer name, the PPD file name and the three JCL strings reach it.
Bytes OffsetsAtZero() {
  // Without the padding the first text added lands at offset 0, exactly where every offset left
  // unset points. With the padding that place holds a NUL and the same fields would show as empty.
  BlockBuilder b(Layout::Plover, /*padStart=*/false);
  b.AddPlain("START");
  // The count is printed as stored, giving "Defined resolutions (2)", but the list offset is still
  // 0, so no resolution lines follow.
  b.Set(DesField::ResList_uNumOfRes, 2);  // a count without a list
  b.Set(DesField::iFonts, 3);             // and no font list: the one name "(none)"
  // The report repeats the count of 2 next to a total size of 0 and prints no item, so the stored
  // count alone must not drive the listing.
  b.Set(DesField::usNumOfBlocks, 2);      // with an empty block list
  return b.Build();
}

std::string SparseReport() {
  // START appears in five places and nowhere else; the other string fields also hold offset 0 but
  // read it as absent. The banner still says Sparse because that name comes from the directory
  // entry. Sections not named here keep their defaults.
  return ReadableReport("Sparse", {
      .basic = "Language level:                      0\n"
               "Password:                            (none)\n"
               "PPM:                                 0\n"
               "FreeVM:                              0\n"
               "Printer type:                        (none)\n"
               "Printer name:                        START\n"
               "ColorDevice:                         0\n"
               "FileSystem:                          0\n"
               "PC Filename:                         START\n"
               "Default DPI:                         0\n",
      .resolutions = "Defined resolutions (2)\n",
      .commands = "ScreenAngle:                         0\n"
                  "ScreenFreq:                          0\n"
                  "Reset command:                       (none)\n"
                  "ExitServer command:                  (none)\n"
                  "Transfer Normalized command:         (none)\n"
                  "Transfer Normalized.Inverse command: (none)\n"
                  "JCLBegin/InitPostScriptMode command: START\n"
                  "JCLToPSInterpreter command:          START\n"
                  "JCLEnd/TermPostScriptMode command:   START\n",
      .fonts = "Default font:                        (none)\n"
               "Supported hardware fonts:            3\n"
               "  - (none)\n",
      .items = "Total size of UI list:               0\n"
               "Number of UI items:                  2\n"
  });
}

// Every string offset -1 and every count negative, each list present where
// its offset points, so that a count taken as unsigned would show it.
Bytes NegativeEverything() {
  // The default padding applies here, so the start of the segment is a NUL. An offset of -1
  // mistaken for 0 would show an empty printer name instead of the expected "(none)".
  BlockBuilder b(Layout::Bittern);
  // These 21 fields are string offsets and the offsets of the font and form lists. The offsets of
  // the resolution, dimension and imageable area lists are set further down to real data, so there
  // only the negative count can stop the listing.
  for (DesField field :
       {DesField::ofsPswrd, DesField::ofsPrType, DesField::ofsPrName, DesField::ofsPCFileName, DesField::ofsReset,
        DesField::ofsExitserver, DesField::ofsTransferNor, DesField::ofsTransferInv, DesField::ofsInitString,
        DesField::ofsJCLToPS, DesField::ofsTermString, DesField::ofsCustomPageSize, DesField::ofsManualtrue,
        DesField::ofsManualfalse, DesField::ofsDefinputslot, DesField::ofsOrdernormal, DesField::ofsOrderreverse,
        DesField::ofsDefoutputbin, DesField::ofsDeffont, DesField::ofsFontnames, DesField::ofsFormIndex})
    b.Set(field, -1);
  // The language level is unsigned: the report must say 65535, where a signed 16-bit reading would
  // give -1.
  b.Set(DesField::usLanguageLevel, 65535);
  b.Set(DesField::iPpm, -5);
  // Too low for 16 bits, whose smallest value is -32768, so the right output needs the field read
  // at its full width.
  b.Set(DesField::lFreeVM, -70000);
  // The flags are printed as the numbers stored, here -1 and 2, and are not reduced to 0 or 1.
  b.Set(DesField::fIsColorDevice, -1);
  b.Set(DesField::fIsFileSystem, 2);
  b.Set(DesField::iResDpi, -300);
  // The heading shows (-3) and no lines follow, although the offset set next leads to three valid
  // resolutions. Read as unsigned, the count would be large and positive and 300, 600 and 1200
  // would appear.
  b.Set(DesField::ResList_uNumOfRes, -3);
  // The Add calls append data to the block and return its offset, so the inner call places the
  // list first and the outer one stores where it went.
  b.Set(DesField::ResList_uResOffset, b.AddS16({300, 600, 1200}));
  b.Set(DesField::iScreenAngle, -4500);
  b.Set(DesField::lScrFreq, -6000);
  b.Set(DesField::fIsVariablePaper, -1);
  b.Set(DesField::iDmpgpairs, -1);
  // A record is three numbers: paper index, width and height. With a count of 1 this one would
  // print as "   0 -  612  792"; with -1 it must not appear.
  b.Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792}));
  b.Set(DesField::iImgpgpairs, -2);
  // A complete imageable area for paper 0, which under a positive count would be listed with
  // "(Letter)" after its four coordinates. The count of -2 keeps it out of the report.
  b.Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "Letter"));
  b.Set(DesField::iCustomPageSizeMinWidth, -72);
  // The two ends of the signed 16-bit range, 32767 here and -32768 on the next line. The maximum
  // height is left unset and so still reads 0 in the expected page section.
  b.Set(DesField::iCustomPageSizeMaxWidth, 32767);
  b.Set(DesField::iCustomPageSizeMinHeight, -32768);
  b.Set(DesField::iManualfeed, -1);
  b.Set(DesField::iInpbinpairs, -1);
  b.Set(DesField::iNumOfPageSizes, -2);
  // Any value but 0 is expected to read as Reverse, so -1 gives the same word as the 1 used in the
  // profile printer below.
  b.Set(DesField::fIsDefoutorder, -1);
  b.Set(DesField::iOutbinpairs, -3);
  // No name line follows a count of -1 with a list offset of -1, unlike the sparse case, where a
  // count of 3 with offset 0 prints a single "(none)".
  b.Set(DesField::iFonts, -1);
  // As a signed 16-bit number 40000 would show as -25536. The count is printed in full, but with
  // no record to reach the list below it stays empty.
  b.Set(DesField::usFormCount, 40000);  // unsigned; the index at -1 holds no record
  return b.Build();
}

std::string NegativeReport() {
  // The UI sections keep their defaults because this block has no items and no constraints. All
  // other sections are written out, since each holds at least one negative or extreme number.
  return ReadableReport("Negative", {
      .basic = "Language level:                      65535\n"
               "Password:                            (none)\n"
               "PPM:                                 -5\n"
               "FreeVM:                              -70000\n"
               "Printer type:                        (none)\n"
               "Printer name:                        (none)\n"
               "ColorDevice:                         -1\n"
               "FileSystem:                          2\n"
               "PC Filename:                         (none)\n"
               "Default DPI:                         -300\n",
      .resolutions = "Defined resolutions (-3)\n",
      .commands = "ScreenAngle:                         -4500\n"
                  "ScreenFreq:                          -6000\n"
                  "Reset command:                       (none)\n"
                  "ExitServer command:                  (none)\n"
                  "Transfer Normalized command:         (none)\n"
                  "Transfer Normalized.Inverse command: (none)\n"
                  "JCLBegin/InitPostScriptMode command: (none)\n"
                  "JCLToPSInterpreter command:          (none)\n"
                  "JCLEnd/TermPostScriptMode command:   (none)\n",
      .page = "Variable paper:                      -1\n"
              "Paper dimension pairs:               -1\n"
              "Imageable coordinate pairs: -2\n"
              "Custom Page Size command:            (none)\n"
              "Custom Page min width:               -72\n"
              "Custom Page max width:               32767\n"
              "Custom Page min height:              -32768\n"
              "Custom Page max height:              0\n",
      .input = "Manual Feed:                         -1\n"
               "Manual Feed set command:             (none)\n"
               "Manual Feed unset disable:           (none)\n"
               "Default input tray:                  (none)\n"
               "Input tray pairs:                    -1\n"
               "Input tray paper sizes:              -2\n",
      .output = "Default output order:                Reverse\n"
                "Normal Output command:               (none)\n"
                "Reverse Output command:              (none)\n"
                "Default output tray:                 (none)\n"
                "Output tray pairs:                   -3\n",
      .fonts = "Default font:                        (none)\n"
               "Supported hardware fonts:            -1\n",
      .forms = "Number of forms:                     40000\n"
  });
}

// An empty fixture that only ties the parameter type to the test below; each case becomes a test
// of its own with its own result.
class ReadableSparse : public testing::TestWithParam<SparseCase> {};

TEST_P(ReadableSparse, WholeReport) {
  const SparseCase& c = GetParam();
  // Both texts are made on this line from the case's two functions. The block is a temporary that
  // lives to the end of the whole expression, long enough for the view Readable takes of it.
  EXPECT_EQ(Readable(c.layout, c.name, c.build()), c.expected());
}

// The lambda names each test after its case instead of a running number, giving for example
// Cases/ReadableSparse.WholeReport/Sparse. A new sparse case needs a builder, an expected text and
// an entry in this list.
INSTANTIATE_TEST_SUITE_P(Cases, ReadableSparse,
                         testing::Values(SparseCase{"Sparse", Layout::Plover, OffsetsAtZero, SparseReport},
                                         SparseCase{"Negative", Layout::Bittern, NegativeEverything,
                                                    NegativeReport}),
                         [](const testing::TestParamInfo<SparseCase>& param) { return std::string(param.param.name); });

// ---- A full printer (testkit::ReadableFullPrinter) -----------------------------

std::string FullPrinterReport() {
  // This text must be kept in step with the builder in testkit. Stored counts and printed lists
  // are separate things here: the font count is 5 but two names follow. The total UI size fits
  // seven items with six values between them, 7 * 18 + 6 * 6 = 162. Control characters in the JCL
  // strings appear as hex in angle brackets, while the byte FE in the reset command comes out raw.
  // In that literal the blank after \xFE also ends the escape.
  return ReadableReport("Example Laser 600", {
      .basic = "Language level:                      3\n"
               "Password:                            0\n"
               "PPM:                                 24\n"
               "FreeVM:                              4194304\n"
               "Printer type:                        PostScript\n"
               "Printer name:                        Example Laser 600\n"
               "ColorDevice:                         1\n"
               "FileSystem:                          0\n"
               "PC Filename:                         EXLASER.PPD\n"
               "Default DPI:                         600\n",
      .resolutions = "TrueType font support:               1\n"
                     "Defined JCL resolutions (3)\n"
                     " - 300\n"
                     " - 600\n"
                     " - 1200\n",
      .commands = "ScreenAngle:                         4500\n"
                  "ScreenFreq:                          106000\n"
                  "Reset command:                       \xFE reset\n"
                  "ExitServer command:                  \"serverdict begin 0 exitserver\"\n"
                  "Transfer Normalized command:         (none)\n"
                  "Transfer Normalized.Inverse command: <>\n"
                  "JCLBegin/InitPostScriptMode command: <1B>%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT<0D><0A>\n"
                  "JCLToPSInterpreter command:          (none)\n"
                  "JCLEnd/TermPostScriptMode command:   <1B>%-12345X\n",
      .page = "Variable paper:                      1\n"
              "Paper dimension pairs:               3\n"
              "   0 -  612  792\n"
              "   1 -  595  842\n"
              "  12 - 2384 3370\n"
              "Imageable coordinate pairs: 3\n"
              "   0 -   18   18  594  774  (Letter)\n"
              "   1 -   13   12  582  830  ()\n"
              "  12 -   -5    0 2380 3366  (A0 oversize)\n"
              "Custom Page Size command:            \"pop pop pop pop pop\"\n"
              "Custom Page min width:               72\n"
              "Custom Page max width:               1224\n"
              "Custom Page min height:              144\n"
              "Custom Page max height:              1584\n",
      .input = "Manual Feed:                         1\n"
               "Manual Feed set command:             \"statusdict /manualfeed true put\"\n"
               "Manual Feed unset disable:           (none)\n"
               "Default input tray:                  Upper\n"
               "Input tray pairs:                    2\n"
               "Input tray paper sizes:              4\n",
      .output = "Default output order:                Reverse\n"
                "Normal Output command:               \"false setoutputorder\"\n"
                "Reverse Output command:              (none)\n"
                "Default output tray:                 Top\n"
                "Output tray pairs:                   1\n",
      .fonts = "Default font:                        Courier\n"
               "Supported hardware fonts:            5\n"
               "  - Courier\n"
               "  - Helvetica\n",
      .forms = "Number of forms:                     3\n"
               "  - \"Letter\"\n"
               "  - \"A4\"\n"
               "  - (none)\n",
      .items = "Total size of UI list:               162\n"
               "Number of UI items:                  7\n"
               "\n"
               "* \"PageSize\"  (0)\n"
               "   Translation string:               \"Page Size\"\n"
               "   Order index value:                9\n"
               "   Display order:                    1\n"
               "   Location:                         Any\n"
               "   UI selection type:                PickOne\n"
               "   Scope:                            Printer property\n"
               "   Panel ID:                         IBM\n"
               "   Default value:                    1\n"
               "   Number of values:                 3\n"
               "   - Name:                           \"Letter\"  (0)\n"
               "     Translation:                    \"US Letter\"\n"
               "     Value:                          \"<</PageSize [612 792]>>setpagedevice\"\n"
               "   - Name:                           \"A4\"  (1)\n"
               "     Translation:                    \"(none)\"\n"
               "     Value:                          (none)\n"
               "   - Name:                           \"Legal\"  (2)\n"
               "     Translation:                    \"US Legal\"\n"
               "     Value:                          \"legal\"\n"
               "\n"
               "* \"Duplex\"  (1)\n"
               "   Translation string:               \"Two-Sided\"\n"
               "   Order index value:                49\n"
               "   Display order:                    2\n"
               "   Location:                         JCL\n"
               "   UI selection type:                PickMany\n"
               "   Scope:                            Job property\n"
               "   Panel ID:                         OEM\n"
               "   Default value:                    0\n"
               "   Number of values:                 0\n"
               "\n"
               "* \"(none)\"  (2)\n"
               "   Translation string:               \"(none)\"\n"
               "   Order index value:                0\n"
               "   Display order:                    0\n"
               "   Location:                         Page\n"
               "   UI selection type:                Boolean\n"
               "   Scope:                            Job property\n"
               "   Panel ID:                         Predefined\n"
               "   Default value:                    5\n"
               "   Number of values:                 1\n"
               "   - Name:                           \"(none)\"  (0)\n"
               "     Translation:                    \"(none)\"\n"
               "     Value:                          (none)\n"
               "\n"
               "* \"Smoothing\"  (3)\n"
               "   Translation string:               \"Smoothing\"\n"
               "   Order index value:                65535\n"
               "   Display order:                    40000\n"
               "   Location:                         Document\n"
               "   UI selection type:                Unknown\n"
               "   Scope:                            Printer property\n"
               "   Panel ID:                         Unknown\n"
               "   Default value:                    0\n"
               "   Number of values:                 2\n"
               "   - Name:                           \"On\"  (0)\n"
               "     Translation:                    \"On\"\n"
               "     Value:                          \"true\"\n"
               "   - Name:                           \"Off\"  (1)\n"
               "     Translation:                    \"Off\"\n"
               "     Value:                          \"false\"\n"
               "\n"
               "* \"Collate\"  (4)\n"
               "   Translation string:               \"(none)\"\n"
               "   Order index value:                0\n"
               "   Display order:                    0\n"
               "   Location:                         Prolog\n"
               "   UI selection type:                PickOne\n"
               "   Scope:                            Job property\n"
               "   Panel ID:                         IBM\n"
               "   Default value:                    0\n"
               "   Number of values:                 0\n"
               "\n"
               "* \"Staple\"  (5)\n"
               "   Translation string:               \"(none)\"\n"
               "   Order index value:                0\n"
               "   Display order:                    0\n"
               "   Location:                         ExitServer\n"
               "   UI selection type:                PickOne\n"
               "   Scope:                            Job property\n"
               "   Panel ID:                         Unknown\n"
               "   Default value:                    0\n"
               "   Number of values:                 0\n"
               "\n"
               "* \"Fancy\"  (6)\n"
               "   Translation string:               \"(none)\"\n"
               "   Order index value:                0\n"
               "   Display order:                    0\n"
               "   Location:                         Unknown\n"
               "   UI selection type:                Unknown\n"
               "   Scope:                            Job property\n"
               "   Panel ID:                         IBM\n"
               "   Default value:                    0\n"
               "   Number of values:                 0\n",
      .constraints = "Number of mutually exlusive item sets: 5\n"
                     " - (PageSize == Letter Legal) with (Smoothing == Off)\n"
                     " - (Duplex) with (Collate)\n"
                     " - ((none) == (none)) with (PageSize == A4)\n"
                     " - ((none) ==) with (Staple ==)\n"
                     " - (PageSize == Letter A4 Legal) with (Fancy)\n"
  });
}

// The layout must be kestrel, because the expected text has the line on TrueType support that only
// this layout shows.
TEST(Readable, FullPrinter) { EXPECT_EQ(Readable(Layout::Kestrel, "Example Laser 600", testkit::ReadableFullPrinter()), FullPrinterReport()); }

// A block cut short anywhere still gives every section with its counts, and
// nothing is read beyond the cut (the sanitizer build sees any over-read,
// since each cut is its own allocation of exactly that size).
TEST(Readable, ABlockCutShortStillPrintsEverySection) {
  const Bytes full = testkit::ReadableFullPrinter();
  // Each entry joins a section's head to the first label below it, so a head with nothing under it
  // does not count. Only the labels are checked, since the values change with the position of the
  // cut. Wrapping the label in std::string is needed because two character arrays cannot be added.
  const std::string kHeaders[] = {
      kBasicHead + std::string("Language level:"),
      kPageHead + std::string("Variable paper:"),
      kInputHead + std::string("Manual Feed:"),
      kOutputHead + std::string("Default output order:"),
      kFontsHead + std::string("Default font:"),
      kFormsHead + std::string("Number of forms:"),
      kItemsHead + std::string("Total size of UI list:"),
      kConstraintsHead + std::string("Number of mutually exlusive item sets:"),
  };
  // Starts with an empty block and stops one byte short of the full one, which the test above
  // already compares whole. Every length between is tried, so a cut falls inside each field, list
  // and string in turn.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    // Adds the length of the cut to a failure message; without it the loop would not tell which of
    // the many blocks failed.
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Bytes block(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut));
    const std::string report = Readable(Layout::Kestrel, "Example Laser 600", block);
    // Carried from one header to the next, so each search begins where the last header was found.
    // The sections must therefore not only be present but stand in their usual order.
    size_t at = 0;
    for (const std::string& header : kHeaders) {
      at = report.find(header, at);
      // A fatal check, because after a miss the position is npos and the searches for the later
      // headers would fail as well. It ends the whole test at the first cut that loses a section.
      ASSERT_NE(at, std::string::npos) << header;
    }
  }
}

// ---- Constraint masks against the entry count -------------------------------------

TEST(Readable, OnlyTheFirst32EntriesOfABlockCanBeNamed) {
  // A mask has 32 bits, one for each value of an item counted from the lowest bit, so values from
  // index 32 on have no bit. This block has one item with more values than bits and one with
  // fewer.
  BlockBuilder b(Layout::Plover);
  testkit::UiBlockSpec big{.name = "Big"};
  // B0 to B39, eight more than a mask can cover. The two empty optionals leave out translation and
  // value, which is the form BareEntry writes.
  for (int k = 0; k < 40; ++k) big.entries.push_back({"B" + std::to_string(k), std::nullopt, std::nullopt});
  testkit::UiBlockSpec small{.name = "Small"};
  for (int k = 0; k < 10; ++k) small.entries.push_back({"S" + std::to_string(k), std::nullopt, std::nullopt});
  // The order of adding fixes the indexes used by the constraints: Big is item 0 and Small is item
  // 1.
  b.AddUiBlock(big).AddUiBlock(small);
  // 0x80000000 is bit 31 alone. In Big that is B31, the last value a mask can name. Small has only
  // ten values, so the same bit matches none and the text ends after the equal signs: "(Small
  // ==)".
  b.AddUic({.block1 = 0, .mask1 = 0x80000000, .block2 = 1, .mask2 = 0x80000000});
  // 0x600 sets bits 9 and 10. Small ends at S9, so bit 10 is passed over and only S9 is named.
  // 0x80000001 sets bits 0 and 31, which name B0 and B31 in Big, lowest bit first.
  b.AddUic({.block1 = 1, .mask1 = 0x00000600, .block2 = 0, .mask2 = 0x80000001});

  // Two items and 50 values in all: 2 * 18 + 50 * 6 = 336.
  std::string items =
      "Total size of UI list:               336\n"
      "Number of UI items:                  2\n";
  items += BareItem("Big", 0, 40);
  // The item list shows all 40 values, B32 to B39 included. The limit of 32 applies only to naming
  // values in a constraint.
  for (int k = 0; k < 40; ++k) items += BareEntry("B" + std::to_string(k), k);
  items += BareItem("Small", 1, 10);
  for (int k = 0; k < 10; ++k) items += BareEntry("S" + std::to_string(k), k);
  // Only the two UI sections differ from the defaults. The block sets no other field, and its
  // padded start keeps the printer name line empty.
  const std::string expected = ReadableReport("Masks", {.items = items,
                                                        .constraints = "Number of mutually exlusive item sets: 2\n"
                                                                       " - (Big == B31) with (Small ==)\n"
                                                                       " - (Small == S9) with (Big == B0 B31)\n"});

  EXPECT_EQ(Readable(Layout::Plover, "Masks", b.Build()), expected);
}

// ---- The same printer in each layout ----------------------------------------------

// One description, stored by each layout. The fields that only some layouts
// have are filled in where they exist; the report shows none of them but
// kestrel's fTTSupport.
Bytes ProfilePrinter(Layout layout) {
  // The result depends on the layout only in how the fields are stored and in which of the
  // optional ones exist. ProfileReport is the matching expected text, so a field changed here has
  // to be changed there too.
  BlockBuilder b(layout);
  // Not shown anywhere in the report, nor is the 77 stored in ofsDuplexTumble below.
  b.Set(DesField::iSizeBuffer, 256);
  b.SetPlain(DesField::ofsPrName, "Desk Jet 3");
  b.SetPlain(DesField::ofsPCFileName, "DESKJET3.PPD");
  b.Set(DesField::iResDpi, 300);
  b.Set(DesField::ofsDuplexTumble, 77);
  if (Stores(layout, DesField::fTTSupport)) b.Set(DesField::fTTSupport, 1);
  // One field stands for the whole group: a layout that has ofsDfpgsz takes the five values here,
  // and the others take two reserved fields instead. The report has no line for them, so a reader
  // that mixed up its offsets could print one of these numbers where ProfileReport expects a
  // different one.
  if (Stores(layout, DesField::ofsDfpgsz)) {
    b.Set(DesField::ofsDfpgsz, 11);
    b.Set(DesField::ofsDefimagearea, 12);
    b.Set(DesField::ofsDefpaperdim, 13);
    b.Set(DesField::iCmpgpairs, 14);
    b.Set(DesField::ofsLspgCmnds, 15);
  } else {
    b.Set(DesField::sReserved1, 21);
    b.Set(DesField::sReserved2, 22);
  }
  b.Set(DesField::fIsVariablePaper, 1);
  b.Set(DesField::iDmpgpairs, 1);
  // One record for the count of 1 above, printed as "   0 -  612  792". Count and list agree here,
  // unlike in the sparse blocks.
  b.Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792}));
  b.Set(DesField::iImgpgpairs, 1);
  b.Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 12, 12, 600, 780, "Letter"));
  // The one custom page limit that is set. The minimum height and both widths stay 0, so a swap
  // with one of them would show in the report.
  b.Set(DesField::iCustomPageSizeMaxHeight, 1008);
  // The report prints the stored 2, not a yes or no.
  b.Set(DesField::iManualfeed, 2);
  // In this printer's report the encoded commands appear in quotes and the plain strings without
  // them: "true" here against Lower on the next line.
  b.SetEncoded(DesField::ofsManualtrue, "true");
  b.SetPlain(DesField::ofsDefinputslot, "Lower");
  // The tray counts 3, 5 and 4 have no lists behind them and appear only as numbers. They differ
  // from each other, so two lines exchanged by mistake would not go unnoticed.
  b.Set(DesField::iInpbinpairs, 3);
  b.Set(DesField::iNumOfPageSizes, 5);
  b.Set(DesField::fIsDefoutorder, 1);
  b.SetEncoded(DesField::ofsOrderreverse, "false");
  b.SetPlain(DesField::ofsDefoutputbin, "Rear");
  b.Set(DesField::iOutbinpairs, 4);
  b.Set(DesField::ofsDeffont, b.AddPlain("Helvetica"));
  b.Set(DesField::iFonts, 1);
  // One name makes up the whole list, in line with the count of 1, and gives the single line "  -
  // Helvetica".
  b.Set(DesField::ofsFontnames, b.AddPlain("Helvetica"));
  b.Set(DesField::usFormCount, 1);
  // A form record is two 16-bit numbers, the first being the offset of the form's name. The inner
  // call places the name before the record that refers to it. The cast is needed inside the braces
  // and holds only while the offset stays within 32767, which this small block does.
  b.Set(DesField::ofsFormIndex, b.AddS16({static_cast<int16_t>(b.AddEncoded("A4")), 0}));
  // Location 2 is shown as Page. The remaining fields are left out and read as they do for a bare
  // item. The order of the two values gives Lower bit 0 and Upper bit 1.
  b.AddUiBlock({.name = "InputSlot",
                .trans = "Paper Source",
                .usUILocation = 2,
                .entries = {{"Lower", "Lower Tray", "1 setpapertray"}, {"Upper", "Upper Tray", "0 setpapertray"}}});
  // Both sides refer to item 0, the only one there is. Mask 0x2 picks Upper and 0x1 picks Lower,
  // which gives "(InputSlot == Upper) with (InputSlot == Lower)".
  b.AddUic({.block1 = 0, .mask1 = 0x2, .block2 = 0, .mask2 = 0x1});
  return b.Build();
}

// Only kestrel stores fTTSupport, and only it shows the line.
std::string ProfileReport(Layout layout) {
  // The text is the same for all layouts except the line in the resolutions member. No resolutions
  // are set, so there is no heading for them, and the PostScript and JCL commands keep their
  // defaults. One item with two values gives the UI size of 18 + 2 * 6 = 30.
  return ReadableReport("Desk Jet 3", {
      .basic = "Language level:                      0\n"
               "Password:                            (none)\n"
               "PPM:                                 0\n"
               "FreeVM:                              0\n"
               "Printer type:                        (none)\n"
               "Printer name:                        Desk Jet 3\n"
               "ColorDevice:                         0\n"
               "FileSystem:                          0\n"
               "PC Filename:                         DESKJET3.PPD\n"
               "Default DPI:                         300\n",
      .resolutions = layout == Layout::Kestrel ? "TrueType font support:               1\n" : "",
      .page = "Variable paper:                      1\n"
              "Paper dimension pairs:               1\n"
              "   0 -  612  792\n"
              "Imageable coordinate pairs: 1\n"
              "   0 -   12   12  600  780  (Letter)\n"
              "Custom Page Size command:            (none)\n"
              "Custom Page min width:               0\n"
              "Custom Page max width:               0\n"
              "Custom Page min height:              0\n"
              "Custom Page max height:              1008\n",
      .input = "Manual Feed:                         2\n"
               "Manual Feed set command:             \"true\"\n"
               "Manual Feed unset disable:           (none)\n"
               "Default input tray:                  Lower\n"
               "Input tray pairs:                    3\n"
               "Input tray paper sizes:              5\n",
      .output = "Default output order:                Reverse\n"
                "Normal Output command:               (none)\n"
                "Reverse Output command:              \"false\"\n"
                "Default output tray:                 Rear\n"
                "Output tray pairs:                   4\n",
      .fonts = "Default font:                        Helvetica\n"
               "Supported hardware fonts:            1\n"
               "  - Helvetica\n",
      .forms = "Number of forms:                     1\n"
               "  - \"A4\"\n",
      .items = "Total size of UI list:               30\n"
               "Number of UI items:                  1\n"
               "\n"
               "* \"InputSlot\"  (0)\n"
               "   Translation string:               \"Paper Source\"\n"
               "   Order index value:                0\n"
               "   Display order:                    0\n"
               "   Location:                         Page\n"
               "   UI selection type:                PickOne\n"
               "   Scope:                            Job property\n"
               "   Panel ID:                         IBM\n"
               "   Default value:                    0\n"
               "   Number of values:                 2\n"
               "   - Name:                           \"Lower\"  (0)\n"
               "     Translation:                    \"Lower Tray\"\n"
               "     Value:                          \"1 setpapertray\"\n"
               "   - Name:                           \"Upper\"  (1)\n"
               "     Translation:                    \"Upper Tray\"\n"
               "     Value:                          \"0 setpapertray\"\n",
      .constraints = "Number of mutually exlusive item sets: 1\n"
                     " - (InputSlot == Upper) with (InputSlot == Lower)\n"
  });
}

// The layouts the tests below loop over. A layout missing from this list is not covered by them.
constexpr Layout kLayouts[] = {Layout::Kestrel, Layout::Plover, Layout::Bittern};

// UI offsets are unsigned: an option value placed beyond 32767 bytes of the
// segment is shown, not taken for a negative (absent) offset.
TEST(Readable, OptionValuesBeyond32KAreFound) {
  BlockBuilder b(Layout::Kestrel);
  // Set before the filler so that its own offset stays small; offsets of this kind are signed and
  // a negative one counts as absent.
  b.SetPlain(DesField::ofsPrName, "Far");
  // The filler has to come before the UI block, because the strings of the item are then placed
  // after it, at offsets past 40000. Read as signed 16-bit numbers these would be negative; 40000
  // itself would become -25536.
  b.AddRaw(std::string(40000, 'p'));
  b.AddUiBlock({.name = "Far", .entries = {{"Here", std::nullopt, "far away"}}});
  const std::string report = Readable(Layout::Kestrel, "Far", b.Build());
  // The three lines are searched for as one piece, so the value must stand under the right name.
  // The name lies beyond the filler too and is tested along with the value.
  EXPECT_NE(report.find("   - Name:                           \"Here\"  (0)\n"
                        "     Translation:                    \"(none)\"\n"
                        "     Value:                          \"far away\"\n"),
            std::string::npos);
}

TEST(Readable, OnlyKestrelShowsTrueTypeSupport) {
  for (Layout layout : kLayouts) {
    SCOPED_TRACE(testkit::ProgramName(layout));
    // The bytes given to the reader differ from layout to layout while the expected text hardly
    // does, so a field read from another layout's position makes the compare fail.
    EXPECT_EQ(Readable(layout, "Desk Jet 3", ProfilePrinter(layout)), ProfileReport(layout));
  }
}

// The deliverable itself, from the command line: action R on the second
// printer of a file, named in another case.
TEST(Readable, EachDeliverablePrintsTheReport) {
  for (Layout layout : kLayouts) {
    SCOPED_TRACE(testkit::ProgramName(layout));
    testkit::PakSpec pakFile;
    // The signature has to match the layout whose program is run, since the file is built afresh
    // for each one.
    pakFile.signature = testkit::SignatureOf(layout);
    // The entry to be passed over. Its block is in Plover form for every file, but no line of it
    // is expected in the output; printing it by mistake would put START in the report.
    pakFile.printers.push_back({.name = "Other Printer", .data = OffsetsAtZero()});
    pakFile.printers.push_back({.name = "Desk Jet 3", .data = ProfilePrinter(layout)});
    // Held in a named variable so that the file lasts until the program has run.
    const testkit::TempFile pak(testkit::BuildPak(pakFile));
    // The arguments are the file, the action and the printer. The name is given in capitals, but
    // the expected banner says "Desk Jet 3", so the report must use the name found in the
    // directory and not the one typed.
    const testkit::RunResult run = testkit::RunProgram(testkit::ProgramFor(layout), {pak.path(), "R", "DESK JET 3"});
    // The same expected text as in the in-process test, so the program may add nothing of its own
    // to standard output before or after the report.
    EXPECT_EQ(run.out, ProfileReport(layout));
    // Together with the status of 0 below this requires a silent success: a warning on the error
    // stream fails the test even when the report is right.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

}  // namespace
