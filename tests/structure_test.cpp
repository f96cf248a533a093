// The structural view (action V): whole outputs, compared byte for byte with
// texts written out by hand and composed box by box (Structure below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "format/walk.h"
#include "testkit/pak_builder.h"
#include "testkit/printers.h"
#include "testkit/test_support.h"
#include "inspector/views.h"

namespace {

using testkit::BlockBuilder;
using testkit::Bytes;
using testkit::ProfileOf;

// Renders a bare block with no PAK file around it: only the name and the data size are filled in,
// since those are the directory facts a test wants to control. Returns the captured text, so that
// one string comparison checks the whole view.
std::string Show(const char* printer, const Bytes& block, Layout layout) {
  // Zeroing the entry first supplies the padding after a short name, because the copy below does
  // not write a terminator.
  PrinterEntry entry{};
  // The copy is cut at the size of the name field, so a longer name fills the field with no zero
  // byte after it and cannot run into the fields that follow.
  std::memcpy(entry.szPrinterName, printer, std::min(std::strlen(printer), sizeof entry.szPrinterName));
  // The size is that of the block really passed, so a wrong size can only come from the descriptor
  // inside the block.
  entry.ulDataSize = static_cast<uint32_t>(block.size());
  // The span borrows the bytes of block and does not copy them. Callers may pass a temporary,
  // because it lives until the whole call to Show has returned.
  return testkit::Capture(
      [&](FILE* out) { ShowStructure(out, entry, ByteSpan{block.data(), block.size()}, ProfileOf(layout)); });
}

// ---- The view, box by box ---------------------------------------------------------
//
// Every expected text is composed here. Each member of Structure holds the
// rows of one box of the view, as a kestrel block with every field 0 and no
// information segment gives them; StructureView adds the banner's frame, the
// heads and the closing rule of each box. Some rows end in a blank after
// their frame: the view pads the last row of a box that way.

struct Structure {
  // Has no default, so each expected view must give it: one full row with frame and line end. A
  // full-width rule is put after it, between the name and the sizes.
  std::string printer;  // the banner's line with the printer's name
  // Total, descriptor segment and information segment, in that order. The third is the first less
  // the second, and can be negative: 152 bytes in total with a descriptor of 216 gives -64.
  std::string sizes;    // its three lines of sizes
  // Fourteen rows of two fields, each with its name padded to 24 characters and its value
  // right-aligned in 9. These defaults let a test state only the boxes it changes, but a changed
  // box has to be given whole, with the rows that stay 0.
  std::string items =
      "| iSizeBuffer              =         0 | ofsExitserver            =         0 |\n"
      "| ofsPswrd                 =         0 | iScreenAngle             =         0 |\n"
      "| iPpm                     =         0 | usLanguageLevel          =         0 |\n"
      "| lFreeVM                  =         0 | ofsTransferNor           =         0 |\n"
      "| ofsPrType                =         0 | ofsTransferInv           =         0 |\n"
      "| ofsPrName                =         0 | ofsInitString            =         0 |\n"
      "| iResDpi                  =         0 | ofsJCLToPS               =         0 |\n"
      "| ResList.uNumOfRes        =         0 | ofsTermString            =         0 |\n"
      "| ResList.uResOffset       =         0 | sDefaultDuplex           =         0 |\n"
      "| ResList.bIsJCLResolution =         0 | ofsDuplexFalse           =         0 |\n"
      "| lScrFreq                 =         0 | ofsDuplexNoTumble        =         0 |\n"
      "| fIsColorDevice           =         0 | ofsDuplexTumble          =         0 |\n"
      "| fIsFileSystem            =         0 | ofsPCFileName            =         0 |\n"
      "| ofsReset                 =         0 | fTTSupport               =         0 |\n";
  // Fifteen fields in eight rows, so the last cell on the right stays blank. A layout with other
  // page fields needs its own text here, not just other values.
  std::string page =
      "| ofsDfpgsz                =         0 | iImgpgpairs              =         0 |\n"
      "| fIsVariablePaper         =         0 | ofsImgblPgsz             =         0 |\n"
      "| ofsDefimagearea          =         0 | ofsCustomPageSize        =         0 |\n"
      "| ofsDefpaperdim           =         0 | iCustomPageSizeMinWidth  =         0 |\n"
      "| iCmpgpairs               =         0 | iCustomPageSizeMaxWidth  =         0 |\n"
      "| ofsLspgCmnds             =         0 | iCustomPageSizeMinHeight =         0 |\n"
      "| iDmpgpairs               =         0 | iCustomPageSizeMaxHeight =         0 |\n"
      "| ofsDimxyPgsz             =         0 |                                      |\n";
  // The trailing blank stands after the frame of the last row only. An editor that strips blanks
  // at line ends does not touch it, since it is inside the literal, but a replacement text has to
  // repeat it.
  std::string inpbins =
      "| iManualfeed              =         0 | iInpbinpairs             =         0 |\n"
      "| ofsManualtrue            =         0 | ofsCmInpbins             =         0 |\n"
      "| ofsManualfalse           =         0 | iNumOfPageSizes          =         0 |\n"
      "| ofsDefinputslot          =         0 | ofsPageSizes             =         0 | \n";
  // The same padding rule holds for this box: three rows of two fields, with the extra blank on
  // the third.
  std::string outbins =
      "| fIsDefoutorder           =         0 | ofsDefoutputbin          =         0 |\n"
      "| ofsOrdernormal           =         0 | iOutbinpairs             =         0 |\n"
      "| ofsOrderreverse          =         0 | ofsCmOutbins             =         0 | \n";
  // A single column, closed by the short rule. The value width is the same as in the two-column
  // boxes.
  std::string fonts =
      "| ofsDeffont               =         0 |\n"
      "| iFonts                   =         0 |\n"
      "| ofsFontnames             =         0 | \n";
  // The count is shown unsigned: the demo block's 40000 is above the signed 16-bit limit of 32767
  // and would come out as -25536 if it were read as signed.
  std::string forms =
      "| usFormCount              =         0 |\n"
      "| ofsFormTable             =         0 |\n"
      "| ofsFormIndex             =         0 | \n";
  // A rule stands before each block and none after the last one, because the closing rule of the
  // box comes from StructureView. Ending this text with a rule would double it.
  std::string uiList =  // the two counts, then each block from its rule
      "| usNumOfBlocks       =         0                                             |\n"
      "| usBlockListSize     =         0                                             |\n";
  // Rules are placed as in uiList. A record is two pairs of ofsUIBlock and bOption and takes 12
  // bytes, which is how the demo's two records add 24 bytes to its descriptor.
  std::string uicList =  // the count, then each record from its rule
      "| usNumOfUICs             =         0                                         |\n";
  // Empty by default, which leaves the head of the dump directly above its foot. A row holds 16
  // bytes, in hex and then as text with a zero byte shown as a blank. The demo's 47 bytes make
  // rows of 16, 16 and 15, the last one padded to full width.
  std::string info;  // the rows of the dump of the information segment
};

// One box: its head, its rows, its closing rule and the blank line after it.
std::string Box(const char* head, const std::string& rows, const char* closing) { return head + rows + closing + "\n"; }

// Closes the four boxes with two columns. The heads of those boxes carry the same middle and right
// corners, so a change of the column width has to be made in both places.
const char kTwoColumns[] = "+--------------------------------------+--------------------------------------+\n";
// Closes the fonts and forms boxes, which have only the left column.
const char kOneColumn[] = "+--------------------------------------+\n";
// Serves both as the rule inside the banner and as the closing rule of the two list boxes. The
// rules between blocks and records in uiList and uicList are written out with the same width.
const char kFullWidth[] = "+-----------------------------------------------------------------------------+\n";
// The first two lines leave out the offset column on the left; it opens only at the third, where
// the rows begin.
const char kDumpHead[] =
    "     +------------------------------------------------+----------------+\n"
    "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "+----+------------------------------------------------+----------------+\n";
// The three lines of the head in reverse order, so the column titles can be read from either end
// of a long dump.
const char kDumpFoot[] =
    "+----+------------------------------------------------+----------------+\n"
    "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "     +------------------------------------------------+----------------+\n";

// The boxes come in a fixed order and all of them appear even when their lists are empty, so an
// empty list shows as its count and nothing more. Since only the rows vary, a change to a head or
// a rule is made once here and reaches the expected text of each test.
std::string StructureView(const Structure& s) {
  // Adjacent literals are joined by the compiler before any plus sign is applied; the first plus
  // then has a std::string on its right, which makes the whole chain string concatenation. Two
  // literals with a plus between them and no string beside them would not compile.
  return "/=============================================================================\\\n"
         "| PRINTER PAK ENTRY                                                           |\n" +
         s.printer + kFullWidth + s.sizes +
         "\\=============================================================================/\n"
         "\n"
         "\n"
         "-------------------------------------------------------------------------------\n"
         "                         DESCRIPTOR SEGMENT (DESPPD)                           \n"
         "-------------------------------------------------------------------------------\n" +
         Box("+-----------------+\n"
             "| desItems (PPD1) |\n"
             "+-----------------+--------------------+--------------------------------------+\n",
             s.items, kTwoColumns) +
         Box("+----------------+\n"
             "| desPage (PPD2) |\n"
             "+----------------+---------------------+--------------------------------------+\n",
             s.page, kTwoColumns) +
         Box("+-------------------+\n"
             "| desInpbins (PPD3) |\n"
             "+-------------------+------------------+--------------------------------------+\n",
             s.inpbins, kTwoColumns) +
         Box("+-------------------+\n"
             "| desOutbins (PPD4) |\n"
             "+-------------------+------------------+--------------------------------------+\n",
             s.outbins, kTwoColumns) +
         Box("+-----------------+\n"
             "| desFonts (PPD5) |\n"
             "+-----------------+--------------------+\n",
             s.fonts, kOneColumn) +
         Box("+-----------------+\n"
             "| desForms (PPD6) |\n"
             "+-----------------+--------------------+\n",
             s.forms, kOneColumn) +
         Box("+--------------------+\n"
             "| stUIList (UI_LIST) |\n"
             "+--------------------+--------------------------------------------------------+\n",
             s.uiList, kFullWidth) +
         Box("+----------------------+\n"
             "| stUICList (UIC_LIST) |\n"
             "+----------------------+------------------------------------------------------+\n",
             s.uicList, kFullWidth) +
         "\n"
         "-------------------------------------------------------------------------------\n"
         "                            INFORMATION SEGMENT                                \n"
         "-------------------------------------------------------------------------------\n" +
         kDumpHead + s.info + kDumpFoot + "\n";
}

// The demo block in a layout. The three texts differ only in the sizes, row
// 14 of desItems (kestrel's fTTSupport) and the desPage box (bittern stores
// its two reserved fields where the others keep their page defaults).
std::string DemoStructure(Layout layout) {
  // Indexed by the numeric value of the layout, so the order must stay kestrel, plover, bittern.
  // Only two of the three size lines are here, as the information segment is 47 bytes in each
  // layout. For kestrel the descriptor is 152 fixed bytes, 54 of UI blocks and 2 * 12 of
  // constraint records, which makes 230, and 230 + 47 = 277.
  const char* const kSizes[] = {
      // kestrel
      "|   277 bytes total                                                           |\n"
      "|  -   230 bytes in descriptor segment                                        |\n",
      // plover
      "|   275 bytes total                                                           |\n"
      "|  -   228 bytes in descriptor segment                                        |\n",
      // bittern
      "|   269 bytes total                                                           |\n"
      "|  -   222 bytes in descriptor segment                                        |\n",
  };
  // Only the right cell differs. Where fTTSupport is not stored the cell is blank, not 0, so the
  // view keeps a missing field apart from a field that holds zero. Kestrel's descriptor is 2 bytes
  // longer than plover's.
  const char* row14 = layout == Layout::Kestrel
                          ? "| ofsReset                 =      0x1a | fTTSupport               =         1 |\n"
                          : "| ofsReset                 =      0x1a |                                      |\n";
  // Bittern leaves five cells on the left blank and adds a ninth row for its second reserved
  // field; its descriptor is 6 bytes shorter than plover's. The reserved values 7 and -8 show that
  // these fields are printed as signed decimals.
  const char* page =
      layout == Layout::Bittern
          ? "|                                      | iImgpgpairs              =         5 |\n"
            "| fIsVariablePaper         =         1 | ofsImgblPgsz             =      0x46 |\n"
            "|                                      | ofsCustomPageSize        =        -1 |\n"
            "|                                      | iCustomPageSizeMinWidth  =        72 |\n"
            "|                                      | iCustomPageSizeMaxWidth  =       612 |\n"
            "|                                      | iCustomPageSizeMinHeight =       144 |\n"
            "| iDmpgpairs               =         4 | iCustomPageSizeMaxHeight =      1008 |\n"
            "| ofsDimxyPgsz             =      0x3c | sReserved1               =         7 |\n"
            "|                                      | sReserved2               =        -8 |\n"
          : "| ofsDfpgsz                =      0x22 | iImgpgpairs              =         5 |\n"
            "| fIsVariablePaper         =         1 | ofsImgblPgsz             =      0x46 |\n"
            "| ofsDefimagearea          =      0x28 | ofsCustomPageSize        =        -1 |\n"
            "| ofsDefpaperdim           =         0 | iCustomPageSizeMinWidth  =        72 |\n"
            "| iCmpgpairs               =         3 | iCustomPageSizeMaxWidth  =       612 |\n"
            "| ofsLspgCmnds             =      0x32 | iCustomPageSizeMinHeight =       144 |\n"
            "| iDmpgpairs               =         4 | iCustomPageSizeMaxHeight =      1008 |\n"
            "| ofsDimxyPgsz             =      0x3c |                                      |\n";
  // The values are picked to show how numbers are printed. Most ofs fields are hex when positive
  // and decimal when zero or negative: 300 gives 0x12c, -300 stays -300. ResList.uResOffset and
  // the three ofsDuplex fields are decimal throughout, as 300 and 21 show. 123456789 fills the 9
  // characters exactly, and 0x80000000 takes the blank after the equals sign too. String offsets
  // can be checked against the dump: ofsUIName 0x6 is where Duplex starts, and 0x2b is where 600
  // starts.
  return StructureView({
      .printer = "| Demo Printer                                                                |\n",
      .sizes = kSizes[static_cast<int>(layout)] +
               std::string("|  -    47 bytes in information segment                                       |\n"),
      .items = std::string("| iSizeBuffer              =      1024 | ofsExitserver            =     0x12c |\n"
               "| ofsPswrd                 =         0 | iScreenAngle             =      4500 |\n"
               "| iPpm                     =        12 | usLanguageLevel          =         3 |\n"
               "| lFreeVM                  = 123456789 | ofsTransferNor           =      -300 |\n"
               "| ofsPrType                =        -1 | ofsTransferInv           =    0x7fff |\n"
               "| ofsPrName                =       0x1 | ofsInitString            =         0 |\n"
               "| iResDpi                  =       600 | ofsJCLToPS               =    -32768 |\n"
               "| ResList.uNumOfRes        =         2 | ofsTermString            =       0x5 |\n"
               "| ResList.uResOffset       =       300 | sDefaultDuplex           =        -2 |\n"
               "| ResList.bIsJCLResolution =         1 | ofsDuplexFalse           =        21 |\n"
               "| lScrFreq                 =      6000 | ofsDuplexNoTumble        =        32 |\n"
               "| fIsColorDevice           =         0 | ofsDuplexTumble          =        -5 |\n"
               "| fIsFileSystem            =         1 | ofsPCFileName            =    0x1000 |\n") +
               row14,
      .page = page,
      .inpbins = "| iManualfeed              =         1 | iInpbinpairs             =         3 |\n"
                 "| ofsManualtrue            =      0x50 | ofsCmInpbins             =      0x6e |\n"
                 "| ofsManualfalse           =      0x5a | iNumOfPageSizes          =         6 |\n"
                 "| ofsDefinputslot          =      0x64 | ofsPageSizes             =      0x78 | \n",
      .outbins = "| fIsDefoutorder           =         1 | ofsDefoutputbin          =      0x8c |\n"
                 "| ofsOrdernormal           =      0x82 | iOutbinpairs             =         2 |\n"
                 "| ofsOrderreverse          =         0 | ofsCmOutbins             =        -1 | \n",
      .fonts = "| ofsDeffont               =      0x96 |\n"
               "| iFonts                   =        35 |\n"
               "| ofsFontnames             =      0xa0 | \n",
      .forms = "| usFormCount              =     40000 |\n"
               "| ofsFormTable             =      0xaa |\n"
               "| ofsFormIndex             =      0xb4 | \n",
      .uiList = "| usNumOfBlocks       =         2                                             |\n"
                "| usBlockListSize     =        54                                             |\n"
                "+-----------------------------------------------------------------------------+\n"
                "| pBlockList[  0 ]:                                                           |\n"
                "|    ofsUIName        =       0x6                                             |\n"
                "|    ofsUITransString =       0xd                                             |\n"
                "|    usOrderDep       =        19                                             |\n"
                "|    usDisplayOrder   =         2                                             |\n"
                "|    usUILocation     =         4                                             |\n"
                "|    usSelectType     =         1                                             |\n"
                "|    ucGroupType      =         1                                             |\n"
                "|    ucPanelID        =         2                                             |\n"
                "|    usDefaultEntry   =         1                                             |\n"
                "|    usNumOfEntries   =         2                                             |\n"
                "|    uiEntry[]................................................................|\n"
                "|    :  0:  ofsOption =   0x15   ofsTransString =   0x1a   ofsValue =   0x1e :|\n"
                "|    :  1:  ofsOption =   0x20   ofsTransString =      0   ofsValue =   0x25 :|\n"
                "|    .........................................................................|\n"
                "+-----------------------------------------------------------------------------+\n"
                "| pBlockList[  1 ]:                                                           |\n"
                "|    ofsUIName        =      0x27                                             |\n"
                "|    ofsUITransString =         0                                             |\n"
                "|    usOrderDep       =     65535                                             |\n"
                "|    usDisplayOrder   =         0                                             |\n"
                "|    usUILocation     =        16                                             |\n"
                "|    usSelectType     =         4                                             |\n"
                "|    ucGroupType      =       255                                             |\n"
                "|    ucPanelID        =         0                                             |\n"
                "|    usDefaultEntry   =         1                                             |\n"
                "|    usNumOfEntries   =         1                                             |\n"
                "|    uiEntry[]................................................................|\n"
                "|    :  0:  ofsOption =   0x2b   ofsTransString =      0   ofsValue =      0 :|\n"
                "|    .........................................................................|\n",
      .uicList = "| usNumOfUICs             =         2                                         |\n"
                 "+-----------------------------------------------------------------------------+\n"
                 "| puicBlockList[  0 ]:                                                        |\n"
                 "|    uicEntry1.ofsUIBlock =         0                                         |\n"
                 "|    uicEntry1.bOption    =       0x2                                         |\n"
                 "|    uicEntry2.ofsUIBlock =         1                                         |\n"
                 "|    uicEntry2.bOption    =0x80000000                                         |\n"
                 "+-----------------------------------------------------------------------------+\n"
                 "| puicBlockList[  1 ]:                                                        |\n"
                 "|    uicEntry1.ofsUIBlock =         1                                         |\n"
                 "|    uicEntry1.bOption    =         0                                         |\n"
                 "|    uicEntry2.ofsUIBlock =         0                                         |\n"
                 "|    uicEntry2.bOption    =       0x3                                         |\n",
      .info = "|0000|00 44 65 6D 6F 00 44 75 70 6C 65 78 00 32 2D 53 | Demo Duplex 2-S|\n"
              "|0010|69 64 65 64 00 4E 6F 6E 65 00 4F 66 66 00 46 00 |ided None Off F |\n"
              "|0020|4C 6F 6E 67 00 54 00 52 65 73 00 36 30 30 00    |Long T Res 600  |\n"
  });
}



// ---- One block in each layout ----------------------------------------------------

class StructureProfileTest : public ::testing::TestWithParam<Layout> {};

// Calls the view directly, so a failure here points at the formatting or at the reading of the
// block, and not at the PAK file or the command line.
TEST_P(StructureProfileTest, ShowsEveryFieldOfTheBlock) {
  const Layout layout = GetParam();
  // The block and the expected text are both chosen by the same layout. The name has to be the one
  // written into the banner row of DemoStructure.
  EXPECT_EQ(Show("Demo Printer", testkit::StructureDemoBlock(layout), layout), DemoStructure(layout));
}

// Expects the very text of the direct call, this time from the program built for the layout. If
// only this test fails, the fault lies on the way from the file to the view, for example in the
// name or size taken from the directory.
TEST_P(StructureProfileTest, ProgramShowsItForActionV) {
  const Layout layout = GetParam();
  // The signature, the block and the program must all be of one layout, which is why each is
  // derived from the same parameter.
  testkit::PakSpec pak;
  pak.signature = testkit::SignatureOf(layout);
  pak.printers.push_back({.name = "Demo Printer", .data = testkit::StructureDemoBlock(layout)});
  const testkit::TempFile file(testkit::BuildPak(pak));

  // No printer is named on the command line; the file holds just one.
  const testkit::RunResult run = testkit::RunProgram(testkit::ProgramFor(layout), {file.path(), "V"});
  // Status and error text are checked before the output, and none of the checks stops the test, so
  // a failed run reports its message along with the difference in the text.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, DemoStructure(layout));
}

// The program's name becomes the suffix of the test name, so it has to be unique among the layouts
// and made of letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Layouts, StructureProfileTest,
                         ::testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                         [](const auto& p) { return testkit::ProgramName(p.param); });

// ---- Edge cases --------------------------------------------------------------------

void PutU16(Bytes& bytes, size_t at, uint16_t v) {
  // Low byte first: 300 is 0x012c and is stored as 2c 01. With at() an offset past the end of the
  // block throws and fails the test instead of writing outside the vector.
  bytes.at(at) = static_cast<uint8_t>(v);
  bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

// A count of blocks with no block list, no constraint records, and an
// information segment of 0 bytes.
Bytes EmptyListsBlock() {
  // The count is set by hand to 3 while the list size stays 0. The view must go by the size, print
  // the 3 as it is stored, and not walk into bytes that are no UI blocks.
  return BlockBuilder(Layout::Kestrel, /*padStart=*/false).Set(DesField::usNumOfBlocks, 3).Build();
}

// The descriptor claims a block list and two constraint records that the
// block does not hold: the segment size goes negative, nothing is walked and
// nothing is dumped.
Bytes DescriptorLongerThanBlock() {
  // Nothing is added to the block, so it keeps its 152 fixed bytes while the descriptor adds up to
  // 152 + 40 + 2 * 12 = 216. That leaves 152 - 216 = -64 for the information segment, a size that
  // must be handled as signed: taken as unsigned it would be a huge length to dump.
  return BlockBuilder(Layout::Kestrel, /*padStart=*/false)
      .Set(DesField::usNumOfBlocks, 1)
      .Set(DesField::usBlockListSize, 40)
      .Set(DesField::usNumOfUICs, 2)
      .Build();
}

// A UI block whose name offsets are 65535 (absent to a signed test, printed
// unsigned) and 300, with one entry stored of the three it counts, whose
// fields are 300, 0 and 65535.
Bytes UiBlockEdges() {
  // The stored list is 24 bytes, a head of 18 and one entry of 6. Three entries would need 18 + 3
  // * 6 = 36, so the walk has to stop at the end of the list and not at the count.
  Bytes block = BlockBuilder(Layout::Kestrel, /*padStart=*/false)
                    .AddUiBlock({.entries = {{std::nullopt, std::nullopt, std::nullopt}}, .usNumOfEntries = 3})
                    .Build();
  // UI blocks start right after the fixed descriptor, here at 152, so the offsets below are
  // relative to the first block.
  const size_t list = DesppdSize(Layout::Kestrel);
  // The edge values are written into the finished bytes, which leaves the size of the block and
  // the counts in the descriptor as they were built.
  PutU16(block, list + 0, 65535);  // ofsUIName
  PutU16(block, list + 2, 300);    // ofsUITransString
  // The first entry follows the head directly. Its three fields are 2 bytes each, at +0, +2 and
  // +4; the middle one is left alone and shows as 0.
  PutU16(block, list + kUiBlockHeadSize + 0, 300);    // ofsOption
  // At 152 + 18 + 4 = 174 this fills the last two bytes of the 176-byte block, so reading one
  // field further would already leave the block.
  PutU16(block, list + kUiBlockHeadSize + 4, 65535);  // ofsValue
  return block;
}

// The boxes not named here keep their all-zero defaults, and info stays empty, so the dump is only
// its head and foot. The count of 3 is shown with no block below it.
std::string EmptyListsView() {
  return StructureView({
      .printer = "| Bare                                                                        |\n",
      .sizes = "|   152 bytes total                                                           |\n"
               "|  -   152 bytes in descriptor segment                                        |\n"
               "|  -     0 bytes in information segment                                       |\n",
      .uiList = "| usNumOfBlocks       =         3                                             |\n"
                "| usBlockListSize     =         0                                             |\n"
  });
}

// Both lists show the counts the descriptor claims and no rule or record after them. The 216 and
// the -64 are printed as computed, not clamped to the 152 bytes that exist.
std::string DescriptorLongerThanBlockView() {
  return StructureView({
      .printer = "| Short                                                                       |\n",
      .sizes = "|   152 bytes total                                                           |\n"
               "|  -   216 bytes in descriptor segment                                        |\n"
               "|  -   -64 bytes in information segment                                       |\n",
      .uiList = "| usNumOfBlocks       =         1                                             |\n"
                "| usBlockListSize     =        40                                             |\n",
      .uicList = "| usNumOfUICs             =         2                                         |\n"
  });
}

// The same value prints in two ways: 65535 is decimal in ofsUIName but 0xffff in ofsValue, because
// only the name offsets go through the signed test. The 300 gives 0x12c in both places.
// usNumOfEntries shows the stored 3 though a single entry is listed. usSelectType is 1 without
// being set by the test; it comes from the builder.
std::string UiBlockEdgesView() {
  return StructureView({
      .printer = "| Names                                                                       |\n",
      .sizes = "|   176 bytes total                                                           |\n"
               "|  -   176 bytes in descriptor segment                                        |\n"
               "|  -     0 bytes in information segment                                       |\n",
      .uiList = "| usNumOfBlocks       =         1                                             |\n"
                "| usBlockListSize     =        24                                             |\n"
                "+-----------------------------------------------------------------------------+\n"
                "| pBlockList[  0 ]:                                                           |\n"
                "|    ofsUIName        =     65535                                             |\n"
                "|    ofsUITransString =     0x12c                                             |\n"
                "|    usOrderDep       =         0                                             |\n"
                "|    usDisplayOrder   =         0                                             |\n"
                "|    usUILocation     =         0                                             |\n"
                "|    usSelectType     =         1                                             |\n"
                "|    ucGroupType      =         0                                             |\n"
                "|    ucPanelID        =         0                                             |\n"
                "|    usDefaultEntry   =         0                                             |\n"
                "|    usNumOfEntries   =         3                                             |\n"
                "|    uiEntry[]................................................................|\n"
                "|    :  0:  ofsOption =  0x12c   ofsTransString =      0   ofsValue = 0xffff :|\n"
                "|    .........................................................................|\n"
  });
}

// Block and text are held as functions, so they are built inside the running test and not while
// the table is initialised; an exception from the builder then fails that one case.
struct EdgeCase {
  const char* test;
  const char* printer;
  Bytes (*build)();
  std::string (*expected)();
};

// The printer name in a row has to match the one written into the banner of its expected view. To
// add a case, write a build function and a view function and give it a test name not yet used.
const EdgeCase kEdgeCases[] = {
    {"EmptyListsAndSegment", "Bare", EmptyListsBlock, EmptyListsView},
    {"DescriptorLongerThanBlock", "Short", DescriptorLongerThanBlock, DescriptorLongerThanBlockView},
    {"UiBlockEdgeValues", "Names", UiBlockEdges, UiBlockEdgesView},
};

// All cases use the kestrel layout, whose fixed descriptor of 152 bytes is written into the
// expected sizes.
class StructureEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// The whole view is compared, so a case also proves that nothing extra is printed, such as blocks
// or dump rows read from outside the data.
TEST_P(StructureEdgeTest, ShowsTheWholeBlock) {
  const EdgeCase& c = GetParam();
  // The temporary from build() lasts until the end of this statement, which covers the time Show
  // holds a span on it.
  EXPECT_EQ(Show(c.printer, c.build(), Layout::Kestrel), c.expected());
}

// The test member is used as the suffix of the test name, under the same GoogleTest rule of unique
// names made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StructureEdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& p) { return std::string(p.param.test); });

}  // namespace
