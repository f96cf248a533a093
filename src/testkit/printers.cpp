/*
 * Builds, in memory, the printer blocks and PAK descriptions that tests read. Each block starts as
 * a BlockBuilder for one layout: calls add strings, number lists and records, the offsets they
 * return go into DesField cells, and Build gives the bytes. Constraints name UI blocks by the
 * order in which they were added and entries by bit number, so moving a block or an entry changes
 * what the masks pick. The order of the string calls matters as well, since it decides the
 * offsets. The PAK functions put such blocks, or a few plain bytes, into printer records under the
 * layout's signature.
 */
#include "testkit/printers.h"

#include <functional>
#include <optional>

#include "testkit/test_support.h"

namespace testkit {

namespace {

// Both printers of TwoPrinterPak come from here and differ in model alone. The model is the first
// string stored and "Second Printer" is one character longer than "First Printer", so the strings
// after it need not lie at equal offsets in the two blocks.
Bytes TwoPrinterBlock(Layout layout, const char* model) {
  BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, 256).Set(DesField::usLanguageLevel, 2).Set(DesField::iResDpi, 600);
  b.SetPlain(DesField::ofsPrName, model).SetPlain(DesField::ofsPCFileName, "TWOPRNTR.PPD");
  b.SetEncoded(DesField::ofsExitserver, "serverdict begin 0 exitserver");
  // The hexadecimal escape ends at the percent sign because that is no hexadecimal digit; a letter
  // from a to f or a digit there would be taken into the escape.
  b.SetEncoded(DesField::ofsInitString, "\x1b%-12345X@PJL JOB\r\n");
  b.AddUiBlock({.name = "PageSize", .trans = "Page Size", .usUILocation = 4,
                .entries = {{"Letter", "US Letter", "<</PageSize [612 792]>>setpagedevice"},
                            {"A4", std::nullopt, "<</PageSize [595 842]>>setpagedevice"}}});
  b.AddUiBlock({.name = "Duplex", .entries = {{"None", "Off", "<</Duplex false>>setpagedevice"},
                                              {"DuplexTumble", "Short Edge", "<</Duplex true>>setpagedevice"}}});
  // Bit n of a mask stands for entry n of its block. Here 0x2 picks entry 1 on both sides, so A4
  // is set against DuplexTumble.
  b.AddUic({.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x2});
  // AddImageableArea runs while the arguments are worked out, so the record exists before its
  // offset is stored. Its first number, 0, is the index of Letter in the PageSize block.
  b.Set(DesField::iImgpgpairs, 1).Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "US Letter"));
  b.Set(DesField::iFonts, 1).Set(DesField::ofsFontnames, b.AddPlain("Courier"));
  return b.Build();
}

// The listing's printer: its UI blocks and the constraints between them.
void ListingUiBlocks(BlockBuilder& b) {
  // Added first, so this is block 0, with Letter as entry 0, A4 as 1 and Legal as 2. The imageable
  // areas and paper dimensions in ListingFullPrinter use the same numbers. A4 goes without its
  // second text and Legal without its third.
  b.AddUiBlock({.name = "PageSize",
                .trans = "Page Size",
                .usOrderDep = 9,
                .usUILocation = 0,
                .usSelectType = 1,
                .usDefaultEntry = 1,
                .entries = {{"Letter", "US Letter", "<</PageSize [612 792]>>setpagedevice"},
                            {"A4", std::nullopt, "<</PageSize [595 842]>>setpagedevice"},
                            {"Legal", "US Legal", std::nullopt}}});
  // Block 1. The default entry 7 lies beyond the two entries, so a reader must check it before
  // using it as an index.
  b.AddUiBlock({.name = "Resolution",
                .usOrderDep = 0,
                .usUILocation = 4,
                .usSelectType = 1,
                .usDefaultEntry = 7,
                .entries = {{"300dpi", "300 dpi", "<</HWResolution [300 300]>>setpagedevice"},
                            {"600dpi", std::nullopt, "<</HWResolution [600 600]>>setpagedevice"}}});
  // Block 2. The five entries vary which texts are present: Staple and Trim have all three, Fold
  // and Bind lack the second, and Punch has its name alone.
  b.AddUiBlock({.name = "Finishing",
                .trans = "Finishing",
                .usOrderDep = 19,
                .usUILocation = 2,
                .usSelectType = 2,
                .usDefaultEntry = 5,
                .entries = {{"Staple", "Staple Corner", "<</Staple 3>>setpagedevice"},
                            {"Punch", std::nullopt, std::nullopt},
                            {"Fold", std::nullopt, "<</Fold 1>>setpagedevice"},
                            {"Bind", std::nullopt, "<</Bind 1>>setpagedevice"},
                            {"Trim", "Trim Edges", "<</Trim 1>>setpagedevice"}}});
  // Block 3 and the last one, which is why block number 9 in the constraints below refers to
  // nothing.
  b.AddUiBlock({.name = "Collate",
                .trans = "Collate Copies",
                .usOrderDep = 29,
                .usUILocation = 3,
                .usSelectType = 4,
                .usDefaultEntry = 1,
                .entries = {{"True", std::nullopt, "<</Collate true>>setpagedevice"},
                            {"False", std::nullopt, "<</Collate false>>setpagedevice"}}});

  // Resolution 300dpi and 600dpi (bit 2 is past its two entries) against
  // Finishing Fold, Bind and Trim (bit 6 is past its five).
  b.AddUic({.block1 = 1, .mask1 = 0x7, .block2 = 2, .mask2 = 0x5C});
  // Bit 2 of PageSize and bit 0 of Finishing: Legal against Staple, one entry on each side.
  b.AddUic({.block1 = 0, .mask1 = 0x4, .block2 = 2, .mask2 = 0x1});
  // None of these writes a line.
  b.AddUic({.block1 = 3, .mask1 = 0, .block2 = 0, .mask2 = 0x1});
  // The constraint above has an empty first mask and this one an empty second mask. Either way no
  // pair of entries can be formed.
  b.AddUic({.block1 = 0, .mask1 = 0x1, .block2 = 1, .mask2 = 0});
  // Block numbers run from 0 to 3 here, so 9 names no block. It stands on the first side in this
  // constraint and on the second side in the next, because each side needs its own range check.
  b.AddUic({.block1 = 9, .mask1 = 0x1, .block2 = 0, .mask2 = 0x1});
  b.AddUic({.block1 = 0, .mask1 = 0x1, .block2 = 9, .mask2 = 0x1});
  // Only bit 31 is set, while Finishing's entries end at bit 4. The block exists, but the mask
  // picks none of its entries.
  b.AddUic({.block1 = 2, .mask1 = 0x80000000u, .block2 = 0, .mask2 = 0x1});
}

// The readable view's printer: its UI blocks and constraints.
void ReadableUiBlocks(BlockBuilder& b) {
  // Block 0. The three entries differ in what they carry: Letter has all its texts, A4 just its
  // name, and Legal a third text that is a bare word.
  b.AddUiBlock({.name = "PageSize",
                .trans = "Page Size",
                .usOrderDep = 9,
                .usDisplayOrder = 1,
                .usUILocation = 0,
                .usSelectType = 1,
                .ucGroupType = 1,
                .ucPanelID = 0,
                .usDefaultEntry = 1,
                .entries = {{"Letter", "US Letter", "<</PageSize [612 792]>>setpagedevice"},
                            {"A4", std::nullopt, std::nullopt},
                            {"Legal", "US Legal", "legal"}}});
  // Block 1 is named but has no entries, so no mask bit can pick anything in it.
  b.AddUiBlock({.name = "Duplex",
                .trans = "Two-Sided",
                .usOrderDep = 49,
                .usDisplayOrder = 2,
                .usUILocation = 1,
                .usSelectType = 2,
                .ucGroupType = 2,
                .ucPanelID = 1});
  // This block has no name, and the three texts of its single entry are absent, yet it still takes
  // number 2. Leaving it out would make Smoothing block 2 and shift the constraints below.
  b.AddUiBlock({.usUILocation = 2,
                .usSelectType = 4,
                .ucPanelID = 2,
                .usDefaultEntry = 5,
                .entries = {{std::nullopt, std::nullopt, std::nullopt}}});
  // Both orders are above 32767, so they tell unsigned reading from signed: as signed 16-bit
  // numbers 65535 would show as -1 and 40000 as -25536.
  b.AddUiBlock({.name = "Smoothing",
                .trans = "Smoothing",
                .usOrderDep = 65535,
                .usDisplayOrder = 40000,
                .usUILocation = 4,
                .usSelectType = 3,
                .ucGroupType = 1,
                .ucPanelID = 5,
                .entries = {{"On", "On", "true"}, {"Off", "Off", "false"}}});
  b.AddUiBlock({.name = "Collate", .usUILocation = 8});
  // 255 fills a whole byte; read as a signed byte it would come out as -1.
  b.AddUiBlock({.name = "Staple", .usUILocation = 16, .ucPanelID = 255});
  b.AddUiBlock({.name = "Fancy", .usUILocation = 3, .usSelectType = 0});

  // 0x5 has bits 0 and 2 set, so Letter and Legal are picked but not A4, against entry 1 of
  // Smoothing, Off.
  b.AddUic({.block1 = 0, .mask1 = 0x5, .block2 = 3, .mask2 = 0x2});
  // Both masks are empty, and neither Duplex nor Collate has an entry that a bit could pick.
  b.AddUic({.block1 = 1, .mask1 = 0, .block2 = 4, .mask2 = 0});
  // The first side picks the entry without texts in the block without a name, so there is no
  // stored name to show for it; the second side is A4.
  b.AddUic({.block1 = 2, .mask1 = 0x1, .block2 = 0, .mask2 = 0x2});
  // Block numbers end at 6 here. The second side does exist, but Staple has no entries for bit 3
  // to reach.
  b.AddUic({.block1 = 7, .mask1 = 0x3, .block2 = 5, .mask2 = 0x8});  // block 7 does not exist
  // All 32 bits are set although PageSize has three entries, so 29 of them are past its end.
  b.AddUic({.block1 = 0, .mask1 = 0xFFFFFFFF, .block2 = 6, .mask2 = 0});
}

// The structure view's block: the page, tray, bin, font and form fields.
void StructureDemoPages(const std::function<void(DesField, int64_t)>& set) {
  set(DesField::ofsDfpgsz, 34);
  set(DesField::fIsVariablePaper, 1);
  set(DesField::ofsDefimagearea, 40);
  set(DesField::ofsDefpaperdim, 0);
  set(DesField::iCmpgpairs, 3);
  set(DesField::ofsLspgCmnds, 50);
  set(DesField::iDmpgpairs, 4);
  set(DesField::ofsDimxyPgsz, 60);
  set(DesField::iImgpgpairs, 5);
  set(DesField::ofsImgblPgsz, 70);
  set(DesField::ofsCustomPageSize, -1);
  set(DesField::iCustomPageSizeMinWidth, 72);
  set(DesField::iCustomPageSizeMaxWidth, 612);
  set(DesField::iCustomPageSizeMinHeight, 144);
  set(DesField::iCustomPageSizeMaxHeight, 1008);
  set(DesField::sReserved1, 7);
  set(DesField::sReserved2, -8);

  set(DesField::iManualfeed, 1);
  set(DesField::ofsManualtrue, 80);
  set(DesField::ofsManualfalse, 90);
  set(DesField::ofsDefinputslot, 100);
  set(DesField::iInpbinpairs, 3);
  set(DesField::ofsCmInpbins, 110);
  set(DesField::iNumOfPageSizes, 6);
  set(DesField::ofsPageSizes, 120);

  set(DesField::fIsDefoutorder, 1);
  set(DesField::ofsOrdernormal, 130);
  set(DesField::ofsOrderreverse, 0);
  set(DesField::ofsDefoutputbin, 140);
  set(DesField::iOutbinpairs, 2);
  set(DesField::ofsCmOutbins, -1);

  set(DesField::ofsDeffont, 150);
  set(DesField::iFonts, 35);
  set(DesField::ofsFontnames, 160);
  set(DesField::usFormCount, 40000);  // unsigned: not -25536
  set(DesField::ofsFormTable, 170);
  set(DesField::ofsFormIndex, 180);
}

}  // namespace

// The same calls serve each layout, except for fTTSupport, which is set for Kestrel alone. Values
// at the edge of what is valid, such as a page index without an entry or a list cut short, sit
// among ordinary ones, so changing one changes the expected listing.
Bytes ListingFullPrinter(Layout layout) {
  BlockBuilder b(layout);
  b.Set(DesField::iSizeBuffer, 8);  // far shorter than most texts below
  b.SetPlain(DesField::ofsPrName, "Example Laser 600");
  b.SetPlain(DesField::ofsPCFileName, "EXLASER.PPD");
  b.Set(DesField::usLanguageLevel, 2);
  b.Set(DesField::fIsColorDevice, 1);
  b.Set(DesField::fIsFileSystem, 1);
  if (layout == Layout::Kestrel) b.Set(DesField::fTTSupport, 1);
  b.Set(DesField::iPpm, 12);
  b.Set(DesField::lFreeVM, 2097152);
  b.Set(DesField::iResDpi, 600);
  b.SetPlain(DesField::ofsPswrd, "0");
  b.SetEncoded(DesField::ofsReset, "serverdict begin 0 exitserver");
  b.Set(DesField::ofsExitserver, b.AddPlain("<>"));  // an empty run: decodes to nothing
  // Stored encoded bytes, with hexadecimal runs for the control bytes.
  b.Set(DesField::ofsInitString, b.AddPlain("<1B>%-12345X@PJL JOB<0D0A>"));
  b.Set(DesField::ofsJCLToPS, b.AddPlain("@PJL ENTER LANGUAGE = POSTSCRIPT<0D0A>"));
  // The offset is -1 here, so this cell points at no stored text, unlike its neighbours.
  b.Set(DesField::ofsTermString, -1);
  b.Set(DesField::iScreenAngle, 450);
  b.Set(DesField::lScrFreq, 6000);
  b.SetEncoded(DesField::ofsTransferNor, "{ }");
  b.SetEncoded(DesField::ofsTransferInv, "{ 1 exch sub }");

  b.Set(DesField::fIsVariablePaper, 1);
  b.Set(DesField::fIsDefoutorder, 1);
  b.SetEncoded(DesField::ofsOrdernormal, "<</OutputFaceUp false>>setpagedevice");
  b.SetEncoded(DesField::ofsOrderreverse, "<</OutputFaceUp true>>setpagedevice");

  // The block stores one offset and a count for the whole list, so the offset of the first record
  // is kept and the other three are added straight after it, with nothing in between.
  const uint16_t areas = b.AddImageableArea(0, 18, 18, 594, 774, "US Letter");
  b.AddImageableArea(1, 18, 18, 577, 824, "");
  b.AddImageableArea(2, 18, 18, 594, 990, "Legal Paper");
  // Page index -1 can match no PageSize entry. The record still counts towards the 4 in
  // iImgpgpairs.
  b.AddImageableArea(-1, 0, 0, 10, 10, "Bogus");
  b.Set(DesField::ofsImgblPgsz, areas);
  b.Set(DesField::iImgpgpairs, 4);
  // Twelve numbers make four triples of page index, width and height: 0 is 612 by 792, 1 is 595 by
  // 842, 2 is 612 by 1008. Index 7 has no entry in PageSize. iDmpgpairs counts the triples, not
  // the numbers.
  b.Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792, 1, 595, 842, 2, 612, 1008, 7, 1, 2}));
  b.Set(DesField::iDmpgpairs, 4);

  b.SetEncoded(DesField::ofsCustomPageSize, "pop pop pop <</PageSize [ 5 -2 roll ] /ImagingBBox null>>setpagedevice");
  b.Set(DesField::iCustomPageSizeMinWidth, 72);
  b.Set(DesField::iCustomPageSizeMaxWidth, 612);
  b.Set(DesField::iCustomPageSizeMinHeight, 72);
  b.Set(DesField::iCustomPageSizeMaxHeight, 1008);

  b.SetPlain(DesField::ofsDeffont, "Courier");
  // As with the areas, the offset of the first name stands for the list, and the names that follow
  // must be added directly after it.
  const uint16_t fonts = b.AddPlain("Courier");
  b.AddPlain("Helvetica");
  b.AddPlain("");  // ends the list before its count
  b.AddPlain("Times-Roman");
  b.Set(DesField::ofsFontnames, fonts);
  b.Set(DesField::iFonts, 4);

  ListingUiBlocks(b);
  return b.Build();
}

// Takes no layout because it is built for Kestrel alone, and so it sets the ResList and fTTSupport
// cells without asking HasDesField first.
Bytes ReadableFullPrinter() {
  BlockBuilder b(Layout::Kestrel);
  b.Set(DesField::iSizeBuffer, 1024);
  b.Set(DesField::usLanguageLevel, 3);
  b.SetPlain(DesField::ofsPswrd, "0");
  b.Set(DesField::iPpm, 24);
  b.Set(DesField::lFreeVM, 4194304);
  b.SetPlain(DesField::ofsPrType, "PostScript");
  b.SetPlain(DesField::ofsPrName, "Example Laser 600");
  b.Set(DesField::fIsColorDevice, 1);
  b.SetPlain(DesField::ofsPCFileName, "EXLASER.PPD");
  b.Set(DesField::iResDpi, 600);
  b.Set(DesField::fTTSupport, 1);
  // The count must agree with the three numbers stored on the next line.
  b.Set(DesField::ResList_uNumOfRes, 3);
  b.Set(DesField::ResList_uResOffset, b.AddS16({300, 600, 1200}));
  b.Set(DesField::ResList_bIsJCLResolution, 0x10000);  // only the upper half set
  b.Set(DesField::iScreenAngle, 4500);
  // 106000 does not fit in 16 bits; cut to them it would become 40464, so the value shows whether
  // the whole field is read.
  b.Set(DesField::lScrFreq, 106000);
  b.SetPlain(DesField::ofsReset, "\xFE reset");  // the token byte stays as stored
  b.SetEncoded(DesField::ofsExitserver, "serverdict begin 0 exitserver\r\n");
  b.SetPlain(DesField::ofsTransferInv, "<>");  // decodes to nothing: the stored bytes
  // The control bytes are given as themselves and SetEncoded turns them into stored form.
  // ListingFullPrinter writes its runs such as <1B> out by hand and adds them with AddPlain.
  b.SetEncoded(DesField::ofsInitString, "\x1B%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
  b.SetPlain(DesField::ofsJCLToPS, "");
  b.SetEncoded(DesField::ofsTermString, "\x1B%-12345X");

  b.Set(DesField::fIsVariablePaper, 1);
  b.Set(DesField::iDmpgpairs, 3);
  // Three triples of page index, width and height. Index 12 has no entry in this printer's
  // PageSize block, and the last imageable area below uses the same index.
  b.Set(DesField::ofsDimxyPgsz, b.AddS16({0, 612, 792, 1, 595, 842, 12, 2384, 3370}));
  b.Set(DesField::iImgpgpairs, 3);
  b.Set(DesField::ofsImgblPgsz, b.AddImageableArea(0, 18, 18, 594, 774, "Letter"));
  b.AddImageableArea(1, 13, 12, 582, 830, "");
  // The negative first coordinate needs signed reading.
  b.AddImageableArea(12, -5, 0, 2380, 3366, "A0 oversize");
  b.SetEncoded(DesField::ofsCustomPageSize, "pop pop pop pop pop");
  b.Set(DesField::iCustomPageSizeMinWidth, 72);
  b.Set(DesField::iCustomPageSizeMaxWidth, 1224);
  b.Set(DesField::iCustomPageSizeMinHeight, 144);
  b.Set(DesField::iCustomPageSizeMaxHeight, 1584);

  b.Set(DesField::iManualfeed, 1);
  b.SetEncoded(DesField::ofsManualtrue, "statusdict /manualfeed true put");
  b.SetPlain(DesField::ofsDefinputslot, "Upper");
  // The count is set without ofsCmInpbins, so the number is there with no list given for it;
  // iOutbinpairs below is set the same way.
  b.Set(DesField::iInpbinpairs, 2);
  b.Set(DesField::iNumOfPageSizes, 4);

  b.Set(DesField::fIsDefoutorder, 2);
  b.SetEncoded(DesField::ofsOrdernormal, "false setoutputorder");
  b.Set(DesField::ofsOrderreverse, -1);
  b.SetPlain(DesField::ofsDefoutputbin, "Top");
  b.Set(DesField::iOutbinpairs, 1);

  b.SetPlain(DesField::ofsDeffont, "Courier");
  // The count is larger than the four names added below, and the empty one stops the list before
  // the count could.
  b.Set(DesField::iFonts, 5);
  b.Set(DesField::ofsFontnames, b.AddPlain("Courier"));
  b.AddPlain("Helvetica");
  b.AddPlain("");  // ends the list early
  b.AddPlain("Times-Roman");

  // The offsets go into a list of signed 16-bit numbers, and the cast makes that conversion
  // explicit, since braces do not allow a narrowing one. The same 16 bits are stored either way.
  const int16_t letter = static_cast<int16_t>(b.AddEncoded("Letter"));
  const int16_t a4 = static_cast<int16_t>(b.AddEncoded("A4"));
  b.Set(DesField::usFormCount, 3);
  // Three pairs to match usFormCount, each an offset followed by 7. The first two point at the
  // encoded names and the third has offset 0.
  b.Set(DesField::ofsFormIndex, b.AddS16({letter, 7, a4, 7, 0, 7}));

  ReadableUiBlocks(b);
  return b.Build();
}

// The strings stored here and the UI blocks at the end fix the offsets that the expected view
// shows. Another string before or between them would move the later ones.
Bytes StructureDemoBlock(Layout layout) {
  BlockBuilder b(layout);
  // Fields that the layout does not have are skipped, so one list of values serves each layout.
  // The builder is captured by reference and must outlive the calls.
  auto set = [&](DesField field, int64_t v) {
    if (HasDesField(layout, field)) b.Set(field, v);
  };
  b.SetPlain(DesField::ofsPrName, "Demo");  // offset 1, after the segment's leading NUL

  set(DesField::iSizeBuffer, 1024);
  set(DesField::ofsPswrd, 0);
  set(DesField::iPpm, 12);
  set(DesField::lFreeVM, 123456789);
  set(DesField::ofsPrType, -1);
  set(DesField::iResDpi, 600);
  set(DesField::ResList_uNumOfRes, 2);
  set(DesField::ResList_uResOffset, 300);
  set(DesField::ResList_bIsJCLResolution, 1);
  set(DesField::lScrFreq, 6000);
  set(DesField::fIsColorDevice, 0);
  set(DesField::fIsFileSystem, 1);
  set(DesField::ofsReset, 26);
  set(DesField::ofsExitserver, 300);
  set(DesField::iScreenAngle, 4500);
  set(DesField::usLanguageLevel, 3);
  set(DesField::ofsTransferNor, -300);
  set(DesField::ofsTransferInv, 32767);
  set(DesField::ofsInitString, 0);
  set(DesField::ofsJCLToPS, -32768);
  set(DesField::ofsTermString, 5);
  set(DesField::sDefaultDuplex, -2);
  set(DesField::ofsDuplexFalse, 21);
  set(DesField::ofsDuplexNoTumble, 32);
  set(DesField::ofsDuplexTumble, -5);
  set(DesField::ofsPCFileName, 4096);
  set(DesField::fTTSupport, 1);

  // The same filter is handed on, so the page, tray, bin, font and form cells are skipped by
  // layout in the same way.
  StructureDemoPages(set);

  // Strings at 6 ("Duplex"), 13, 21, 26, 30, 32, 37; then 39 ("Res") and 43.
  b.AddUiBlock({.name = "Duplex", .trans = "2-Sided", .usOrderDep = 19, .usDisplayOrder = 2, .usUILocation = 4,
                .usSelectType = 1, .ucGroupType = 1, .ucPanelID = 2, .usDefaultEntry = 1,
                .entries = {{"None", "Off", "F"}, {"Long", std::nullopt, "T"}}});
  // "Res" starts at 39 because "T" at 37 takes one character and its NUL. The default entry 1 is
  // beyond the single entry, number 0, and 65535 and 255 are the largest values of two bytes and
  // of one.
  b.AddUiBlock({.name = "Res", .trans = std::nullopt, .usOrderDep = 65535, .usDisplayOrder = 0, .usUILocation = 16,
                .usSelectType = 4, .ucGroupType = 255, .ucPanelID = 0, .usDefaultEntry = 1,
                .entries = {{"600", std::nullopt, std::nullopt}}});
  // Bit 1 picks Long in block 0; bit 31 is far past the one entry of block 1.
  b.AddUic({.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x80000000u});
  b.AddUic({.block1 = 1, .mask1 = 0, .block2 = 0, .mask2 = 0x3});
  return b.Build();
}

// Returns the description rather than the bytes, so a test can change names, counts, offsets or
// sizes before BuildPak. Unchanged, the blocks follow a 52-byte header and two 56-byte records:
// the first is at 164 (0xA4) and the second, three bytes on, at 0xA7.
PakSpec TwoPlainPrinters(Layout layout) {
  PakSpec pak;
  pak.signature = SignatureOf(layout);
  pak.printers.push_back({.name = "Alpha Laser", .data = {'a', 'b', 'c'}, .ulFlags = 0x10});
  pak.printers.push_back({.name = "Beta Jet 600", .data = {'x', 'y'}, .ulFlags = 0xABCDEF});
  return pak;
}

// Each name is given twice, to the directory record and to the block, and the two must stay equal
// for the lookup name and the printed model name to agree.
Bytes TwoPrinterPak(Layout layout, uint32_t secondFlags) {
  PakSpec pak;
  pak.signature = SignatureOf(layout);
  pak.printers.push_back({.name = "First Printer", .data = TwoPrinterBlock(layout, "First Printer")});
  pak.printers.push_back({.name = "Second Printer", .data = TwoPrinterBlock(layout, "Second Printer"), .ulFlags = secondFlags});
  return BuildPak(pak);
}

}  // namespace testkit
