// The structural view (action V): whole outputs, compared byte for byte with
// the texts under tests/golden/structure/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "devdata/walk.h"
#include "pak_builder.h"
#include "test_support.h"
#include "views/views.h"

namespace {

using testpak::BlockBuilder;
using testpak::Bytes;
using testpak::ProfileOf;

std::string Golden(const std::string& name) { return testpak::ReadTestData("../golden/structure/" + name); }

std::string Show(const char* printer, const Bytes& block, Layout layout) {
  PrinterEntry entry{};
  std::memcpy(entry.szPrinterName, printer, std::min(std::strlen(printer), sizeof entry.szPrinterName));
  entry.ulDataSize = static_cast<uint32_t>(block.size());
  return testpak::Capture(
      [&](FILE* out) { ShowStructure(out, entry, ByteSpan{block.data(), block.size()}, ProfileOf(layout)); });
}

// One printer described once and built in each layout. Every field holds a
// value of its own; the offset cells include 0, -1, 26 and 300, and the
// number cells named ofs... (ResList.uResOffset, ofsDuplex...) hold values
// that an offset cell would print in hexadecimal.
Bytes DemoBlock(Layout layout) {
  BlockBuilder b(layout);
  auto set = [&](std::string_view field, int64_t v) {
    if (HasDesField(layout, *FindDesField(field))) b.Set(field, v);
  };
  b.SetPlain("ofsPrName", "Demo");  // offset 1, after the segment's leading NUL

  set("iSizeBuffer", 1024);
  set("ofsPswrd", 0);
  set("iPpm", 12);
  set("lFreeVM", 123456789);
  set("ofsPrType", -1);
  set("iResDpi", 600);
  set("ResList.uNumOfRes", 2);
  set("ResList.uResOffset", 300);
  set("ResList.bIsJCLResolution", 1);
  set("lScrFreq", 6000);
  set("fIsColorDevice", 0);
  set("fIsFileSystem", 1);
  set("ofsReset", 26);
  set("ofsExitserver", 300);
  set("iScreenAngle", 4500);
  set("usLanguageLevel", 3);
  set("ofsTransferNor", -300);
  set("ofsTransferInv", 32767);
  set("ofsInitString", 0);
  set("ofsJCLToPS", -32768);
  set("ofsTermString", 5);
  set("sDefaultDuplex", -2);
  set("ofsDuplexFalse", 21);
  set("ofsDuplexNoTumble", 32);
  set("ofsDuplexTumble", -5);
  set("ofsPCFileName", 4096);
  set("fTTSupport", 1);

  set("ofsDfpgsz", 34);
  set("fIsVariablePaper", 1);
  set("ofsDefimagearea", 40);
  set("ofsDefpaperdim", 0);
  set("iCmpgpairs", 3);
  set("ofsLspgCmnds", 50);
  set("iDmpgpairs", 4);
  set("ofsDimxyPgsz", 60);
  set("iImgpgpairs", 5);
  set("ofsImgblPgsz", 70);
  set("ofsCustomPageSize", -1);
  set("iCustomPageSizeMinWidth", 72);
  set("iCustomPageSizeMaxWidth", 612);
  set("iCustomPageSizeMinHeight", 144);
  set("iCustomPageSizeMaxHeight", 1008);
  set("sReserved1", 7);
  set("sReserved2", -8);

  set("iManualfeed", 1);
  set("ofsManualtrue", 80);
  set("ofsManualfalse", 90);
  set("ofsDefinputslot", 100);
  set("iInpbinpairs", 3);
  set("ofsCmInpbins", 110);
  set("iNumOfPageSizes", 6);
  set("ofsPageSizes", 120);

  set("fIsDefoutorder", 1);
  set("ofsOrdernormal", 130);
  set("ofsOrderreverse", 0);
  set("ofsDefoutputbin", 140);
  set("iOutbinpairs", 2);
  set("ofsCmOutbins", -1);

  set("ofsDeffont", 150);
  set("iFonts", 35);
  set("ofsFontnames", 160);
  set("usFormCount", 40000);  // unsigned: not -25536
  set("ofsFormTable", 170);
  set("ofsFormIndex", 180);

  // Strings at 6 ("Duplex"), 13, 21, 26, 30, 32, 37; then 39 ("Res") and 43.
  b.AddUiBlock({.name = "Duplex", .trans = "2-Sided", .usOrderDep = 19, .usDisplayOrder = 2, .usUILocation = 4,
                .usSelectType = 1, .ucGroupType = 1, .ucPanelID = 2, .usDefaultEntry = 1,
                .entries = {{"None", "Off", "F"}, {"Long", std::nullopt, "T"}}});
  b.AddUiBlock({.name = "Res", .trans = std::nullopt, .usOrderDep = 65535, .usDisplayOrder = 0, .usUILocation = 16,
                .usSelectType = 4, .ucGroupType = 255, .ucPanelID = 0, .usDefaultEntry = 1,
                .entries = {{"600", std::nullopt, std::nullopt}}});
  b.AddUic({.block1 = 0, .mask1 = 0x2, .block2 = 1, .mask2 = 0x80000000u});
  b.AddUic({.block1 = 1, .mask1 = 0, .block2 = 0, .mask2 = 0x3});
  return b.Build();
}

// ---- One block in each layout ----------------------------------------------------
//
// The three texts differ only in the sizes, row 14 of desItems and the
// desPage box.

class StructureProfileTest : public ::testing::TestWithParam<Layout> {};

TEST_P(StructureProfileTest, ShowsEveryFieldOfTheBlock) {
  const Layout layout = GetParam();
  const std::string expected = Golden(testpak::ProgramName(layout) + ".txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Show("Demo Printer", DemoBlock(layout), layout), expected);
}

TEST_P(StructureProfileTest, ProgramShowsItForActionV) {
  const Layout layout = GetParam();
  const std::string expected = Golden(testpak::ProgramName(layout) + ".txt");
  ASSERT_FALSE(expected.empty());
  testpak::PakSpec pak;
  pak.signature = testpak::SignatureOf(layout);
  pak.printers.push_back({.name = "Demo Printer", .data = DemoBlock(layout)});
  const testpak::TempFile file(testpak::BuildPak(pak));

  const testpak::RunResult run = testpak::RunProgram(testpak::ProgramFor(layout), {file.path(), "V"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StructureProfileTest,
                         ::testing::Values(Layout::Kestrel, Layout::Plover, Layout::Bittern),
                         [](const auto& p) { return testpak::ProgramName(p.param); });

// ---- Edge cases --------------------------------------------------------------------

void PutU16(Bytes& bytes, size_t at, uint16_t v) {
  bytes.at(at) = static_cast<uint8_t>(v);
  bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

// A count of blocks with no block list, no constraint records, and an
// information segment of 0 bytes.
Bytes EmptyListsBlock() {
  return BlockBuilder(Layout::Kestrel, /*padStart=*/false).Set("usNumOfBlocks", 3).Build();
}

// The descriptor claims a block list and two constraint records that the
// block does not hold: the segment size goes negative, nothing is walked and
// nothing is dumped.
Bytes DescriptorLongerThanBlock() {
  return BlockBuilder(Layout::Kestrel, /*padStart=*/false)
      .Set("usNumOfBlocks", 1)
      .Set("usBlockListSize", 40)
      .Set("usNumOfUICs", 2)
      .Build();
}

// A UI block whose name offsets are 65535 (absent to a signed test, printed
// unsigned) and 300, with one entry stored of the three it counts, whose
// fields are 300, 0 and 65535.
Bytes UiBlockEdges() {
  Bytes block = BlockBuilder(Layout::Kestrel, /*padStart=*/false)
                    .AddUiBlock({.entries = {{std::nullopt, std::nullopt, std::nullopt}}, .usNumOfEntries = 3})
                    .Build();
  const size_t list = DesppdSize(Layout::Kestrel);
  PutU16(block, list + 0, 65535);  // ofsUIName
  PutU16(block, list + 2, 300);    // ofsUITransString
  PutU16(block, list + kUiBlockHeadSize + 0, 300);    // ofsOption
  PutU16(block, list + kUiBlockHeadSize + 4, 65535);  // ofsValue
  return block;
}

struct EdgeCase {
  const char* test;
  const char* printer;
  Bytes (*build)();
  const char* golden;
};

const EdgeCase kEdgeCases[] = {
    {"EmptyListsAndSegment", "Bare", EmptyListsBlock, "bare.txt"},
    {"DescriptorLongerThanBlock", "Short", DescriptorLongerThanBlock, "negative.txt"},
    {"UiBlockEdgeValues", "Names", UiBlockEdges, "ui_block.txt"},
};

class StructureEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(StructureEdgeTest, ShowsTheWholeBlock) {
  const EdgeCase& c = GetParam();
  const std::string expected = Golden(c.golden);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Show(c.printer, c.build(), Layout::Kestrel), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StructureEdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& p) { return std::string(p.param.test); });

}  // namespace
