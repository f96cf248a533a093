// The layouts, unpacking and the walks of a block.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "format/layout.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "format/pak_records.h"
#include "testkit/pak_builder.h"

using namespace testkit;

namespace {

constexpr Layout kLayouts[] = {Layout::Kestrel, Layout::Plover, Layout::Bittern};

// The driver's field positions, kestrel / plover / bittern, -1 where a
// profile has no such field. Typed from the driver's structure tables, not
// derived from the field list, so that a reordered or mis-sized row fails.
struct KnownPosition {
  const char* name;
  int position[3];
};
const KnownPosition kKnownPositions[] = {
    {"iSizeBuffer", {0, 0, 0}},
    {"ofsPswrd", {2, 2, 2}},
    {"iPpm", {4, 4, 4}},
    {"lFreeVM", {6, 6, 6}},
    {"ofsPrType", {10, 10, 10}},
    {"ofsPrName", {12, 12, 12}},
    {"iResDpi", {14, 14, 14}},
    {"ResList.uNumOfRes", {16, 16, 16}},
    {"ResList.uResOffset", {18, 18, 18}},
    {"ResList.bIsJCLResolution", {20, 20, 20}},
    {"lScrFreq", {24, 24, 24}},
    {"fIsColorDevice", {28, 28, 28}},
    {"fIsFileSystem", {30, 30, 30}},
    {"ofsReset", {32, 32, 32}},
    {"ofsExitserver", {34, 34, 34}},
    {"iScreenAngle", {36, 36, 36}},
    {"usLanguageLevel", {40, 40, 40}},
    {"ofsTransferNor", {42, 42, 42}},
    {"ofsTransferInv", {44, 44, 44}},
    {"ofsInitString", {46, 46, 46}},
    {"ofsJCLToPS", {48, 48, 48}},
    {"ofsTermString", {50, 50, 50}},
    {"sDefaultDuplex", {52, 52, 52}},
    {"ofsDuplexFalse", {54, 54, 54}},
    {"ofsDuplexNoTumble", {56, 56, 56}},
    {"ofsDuplexTumble", {58, 58, 58}},
    {"ofsPCFileName", {60, 60, 60}},
    {"fTTSupport", {62, -1, -1}},
    {"ofsDfpgsz", {64, 62, -1}},
    {"fIsVariablePaper", {66, 64, 62}},
    {"ofsDefimagearea", {68, 66, -1}},
    {"ofsDefpaperdim", {70, 68, -1}},
    {"iCmpgpairs", {72, 70, -1}},
    {"ofsLspgCmnds", {74, 72, -1}},
    {"iDmpgpairs", {76, 74, 64}},
    {"ofsDimxyPgsz", {78, 76, 66}},
    {"iImgpgpairs", {80, 78, 68}},
    {"ofsImgblPgsz", {82, 80, 70}},
    {"ofsCustomPageSize", {84, 82, 72}},
    {"iCustomPageSizeMinWidth", {86, 84, 74}},
    {"iCustomPageSizeMaxWidth", {88, 86, 76}},
    {"iCustomPageSizeMinHeight", {90, 88, 78}},
    {"iCustomPageSizeMaxHeight", {92, 90, 80}},
    {"sReserved1", {-1, -1, 82}},
    {"sReserved2", {-1, -1, 84}},
    {"iManualfeed", {94, 92, 86}},
    {"ofsManualtrue", {96, 94, 88}},
    {"ofsManualfalse", {98, 96, 90}},
    {"ofsDefinputslot", {100, 98, 92}},
    {"iInpbinpairs", {102, 100, 94}},
    {"ofsCmInpbins", {104, 102, 96}},
    {"iNumOfPageSizes", {106, 104, 98}},
    {"ofsPageSizes", {108, 106, 100}},
    {"fIsDefoutorder", {110, 108, 102}},
    {"ofsOrdernormal", {112, 110, 104}},
    {"ofsOrderreverse", {114, 112, 106}},
    {"ofsDefoutputbin", {116, 114, 108}},
    {"iOutbinpairs", {118, 116, 110}},
    {"ofsCmOutbins", {120, 118, 112}},
    {"ofsDeffont", {122, 120, 114}},
    {"iFonts", {124, 122, 116}},
    {"ofsFontnames", {126, 124, 118}},
    {"usFormCount", {128, 126, 120}},
    {"ofsFormTable", {130, 128, 122}},
    {"ofsFormIndex", {132, 130, 124}},
    {"usNumOfBlocks", {134, 132, 126}},
    {"usBlockListSize", {136, 134, 128}},
    {"pBlockList", {138, 136, 130}},
    {"usNumOfUICs", {142, 140, 134}},
    {"puicBlockList", {144, 142, 136}},
    {"pInfoSegment", {148, 146, 140}},
};

// A block whose every 2-byte slot holds its own position.
Bytes PositionBlock() {
  Bytes b(160);
  for (size_t i = 0; i < b.size(); i += 2) {
    b[i] = static_cast<uint8_t>(i);
    b[i + 1] = 0;
  }
  return b;
}

TEST(Layout, EveryFieldSitsAtTheDriversPosition) {
  const Bytes raw = PositionBlock();
  for (Layout layout : kLayouts) {
    DESPPD d;
    ReadDesppd(ByteSpan{raw.data(), raw.size()}, layout, &d);
    for (const KnownPosition& k : kKnownPositions) {
      SCOPED_TRACE(std::string(k.name) + " in layout " + std::to_string(static_cast<int>(layout)));
      const DesFieldInfo* f = FindDesField(k.name);
      ASSERT_NE(f, nullptr);
      const int want = k.position[static_cast<int>(layout)];
      EXPECT_EQ(DesFieldPosition(layout, *f), want);
      if (want < 0) {
        EXPECT_FALSE(HasDesField(layout, *f));
        EXPECT_EQ(f->get(d), 0);
        continue;
      }
      // A 32-bit field spans two slots: its low word holds its position.
      const int64_t expected = DesTypeWidth(f->type) == 2 ? want : int64_t{want} | int64_t{want + 2} << 16;
      EXPECT_EQ(f->get(d), expected);
    }
    EXPECT_EQ(DesppdSize(layout), layout == Layout::Kestrel ? 152u : layout == Layout::Plover ? 150u : 144u);
  }
  EXPECT_EQ(kDesFieldCount, sizeof kKnownPositions / sizeof kKnownPositions[0]);
}

TEST(Layout, WriteIsTheInverseOfRead) {
  for (Layout layout : kLayouts) {
    const Bytes raw = PositionBlock();
    DESPPD d;
    ReadDesppd(ByteSpan{raw.data(), raw.size()}, layout, &d);
    Bytes back(DesppdSize(layout));
    WriteDesppd(d, layout, back.data());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), raw.begin()));
  }
}

TEST(Layout, SignedAndUnsignedFieldsKeepTheirType) {
  Bytes raw(152, 0xFF);
  DESPPD d;
  ReadDesppd(ByteSpan{raw.data(), raw.size()}, Layout::Kestrel, &d);
  EXPECT_EQ(d.desItems.iSizeBuffer, -1);
  EXPECT_EQ(d.desItems.usLanguageLevel, 65535);
  EXPECT_EQ(d.desItems.lFreeVM, -1);
  EXPECT_EQ(d.desForms.usFormCount, 65535);
  EXPECT_EQ(d.stUIList.usNumOfBlocks, 65535);
}

// ---- Fixed records -----------------------------------------------------------

// A record whose every byte holds its own position: a 16-bit field at p
// reads p | (p + 1) << 8, a 32-bit field the four positions from p on.
Bytes BytePositions(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}
uint16_t At16(uint32_t p) { return static_cast<uint16_t>(p | (p + 1) << 8); }
uint32_t At32(uint32_t p) { return p | (p + 1) << 8 | (p + 2) << 16 | (p + 3) << 24; }

// The driver's record layouts, typed from its structure tables, not derived
// from the record lists, so that a reordered or mis-sized row fails.
TEST(Records, EveryFieldSitsAtTheDriversPosition) {
  const Bytes raw = BytePositions(56);
  const ByteSpan s{raw.data(), raw.size()};

  PakHeader h;
  ASSERT_TRUE(ReadRecord(s, 0, &h));
  EXPECT_EQ(std::memcmp(h.szSignature, raw.data(), 46), 0);
  EXPECT_EQ(h.sNumOfPrinters, static_cast<int16_t>(At16(46)));

  PrinterEntry e;
  ASSERT_TRUE(ReadRecord(s, 0, &e));
  EXPECT_EQ(std::memcmp(e.szPrinterName, raw.data(), 40), 0);
  EXPECT_EQ(e.ulDataOffset, At32(40));
  EXPECT_EQ(e.ulDataSize, At32(44));
  EXPECT_EQ(e.ulFlags, At32(48));

  UiBlock b{};
  ASSERT_TRUE(ReadRecord(s, 0, &b));
  EXPECT_EQ(b.ofsUIName, At16(0));
  EXPECT_EQ(b.ofsUITransString, At16(2));
  EXPECT_EQ(b.usOrderDep, At16(4));
  EXPECT_EQ(b.usDisplayOrder, At16(6));
  EXPECT_EQ(b.usUILocation, At16(8));
  EXPECT_EQ(b.usSelectType, At16(10));
  EXPECT_EQ(b.ucGroupType, 12);
  EXPECT_EQ(b.ucPanelID, 13);
  EXPECT_EQ(b.usDefaultEntry, At16(14));
  EXPECT_EQ(b.usNumOfEntries, At16(16));

  UiEntry u;
  ASSERT_TRUE(ReadRecord(s, 0, &u));
  EXPECT_EQ(u.ofsOption, At16(0));
  EXPECT_EQ(u.ofsTransString, At16(2));
  EXPECT_EQ(u.ofsValue, At16(4));

  UIC c;
  ASSERT_TRUE(ReadRecord(s, 0, &c));
  EXPECT_EQ(c.uicEntry1.ofsUIBlock, At16(0));
  EXPECT_EQ(c.uicEntry1.bOption, At32(2));
  EXPECT_EQ(c.uicEntry2.ofsUIBlock, At16(6));
  EXPECT_EQ(c.uicEntry2.bOption, At32(8));

  EXPECT_EQ(kPakHeaderSize, 52u);
  EXPECT_EQ(kPrinterEntrySize, 56u);
  EXPECT_EQ(kUiBlockHeadSize, 18u);
  EXPECT_EQ(kUiEntrySize, 6u);
  EXPECT_EQ(kUicRecordSize, 12u);
  // bench/compare finds ulDataSize by its name in the list.
  EXPECT_EQ(RecordFieldPosition<PrinterEntry>("ulDataSize"), 44);
  EXPECT_EQ(RecordFieldPosition<PakHeader>("sNumOfPrinters"), 46);
  EXPECT_EQ(RecordFieldPosition<UIC>("uicEntry2.bOption"), 8);
  EXPECT_EQ(RecordFieldPosition<UiEntry>("ofsNothing"), -1);
}

// Written back, a record gives the bytes it was read from; the bytes that
// nothing examines (the last 4 of the header and of a directory record)
// are written as 0.
template <typename Record>
Bytes WrittenBack(const Bytes& raw) {
  Record r{};
  EXPECT_TRUE(ReadRecord(ByteSpan{raw.data(), raw.size()}, 0, &r));
  Bytes back(kRecordSize<Record>);
  WriteRecord(r, back.data());
  return back;
}
TEST(Records, WriteIsTheInverseOfRead) {
  auto withZeroTail = [](size_t n, size_t tail) {
    Bytes b = BytePositions(n);
    std::fill(b.end() - static_cast<std::ptrdiff_t>(tail), b.end(), 0);
    return b;
  };
  EXPECT_EQ(WrittenBack<PakHeader>(BytePositions(52)), withZeroTail(52, 4));
  EXPECT_EQ(WrittenBack<PrinterEntry>(BytePositions(56)), withZeroTail(56, 4));
  EXPECT_EQ(WrittenBack<UiBlock>(BytePositions(18)), BytePositions(18));
  EXPECT_EQ(WrittenBack<UiEntry>(BytePositions(6)), BytePositions(6));
  EXPECT_EQ(WrittenBack<UIC>(BytePositions(12)), BytePositions(12));
}

TEST(Records, ARecordThatTheSpanCutsIsNotRead) {
  const Bytes raw = BytePositions(64);
  UIC c{{7, 8}, {9, 10}};
  EXPECT_FALSE(ReadRecord(ByteSpan{raw.data(), 11}, 0, &c));
  EXPECT_FALSE(ReadRecord(ByteSpan{raw.data(), raw.size()}, 53, &c));
  EXPECT_FALSE(ReadRecord(ByteSpan{raw.data(), raw.size()}, -1, &c));
  EXPECT_EQ(c.uicEntry1.ofsUIBlock, 7);
  EXPECT_EQ(c.uicEntry2.bOption, 10u);
  EXPECT_TRUE(ReadRecord(ByteSpan{raw.data(), raw.size()}, 52, &c));
  EXPECT_EQ(c.uicEntry1.ofsUIBlock, At16(52));
}

// ---- Unpacking ---------------------------------------------------------------

TEST(Unpack, SplitsTheBlockInEveryLayout) {
  for (Layout layout : kLayouts) {
    BlockBuilder b(layout);
    b.Set(DesField::iSizeBuffer, 300).Set(DesField::fIsVariablePaper, 1).Set(DesField::iCustomPageSizeMaxHeight, 1400);
    b.Set(DesField::ofsFormIndex, 7).Set(DesField::iManualfeed, -2);
    b.SetPlain(DesField::ofsPrName, "Model");
    b.AddUiBlock({.name = "PageSize", .entries = {{"A4", std::nullopt, "x"}}});
    b.AddUic({.block1 = 0, .mask1 = 1, .block2 = 0, .mask2 = 1});
    const Bytes block = b.Build();
    const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{block.data(), block.size()}, layout);
    const uint32_t fixed = DesppdSize(layout);
    EXPECT_EQ(ud.cbDescriptorSegment, fixed + 24 + 12);
    EXPECT_EQ(ud.blockList.size(), 24u);
    EXPECT_EQ(ud.uicList.size(), 12u);
    EXPECT_EQ(ud.infoSegment.data, block.data() + fixed + 36);
    EXPECT_EQ(ud.infoSegment.size, block.size() - fixed - 36);
    EXPECT_EQ(ud.des.desItems.iSizeBuffer, 300);
    EXPECT_EQ(ud.des.desPage.fIsVariablePaper, 1);
    EXPECT_EQ(ud.des.desPage.iCustomPageSizeMaxHeight, 1400);
    EXPECT_EQ(ud.des.desForms.ofsFormIndex, 7);
    EXPECT_EQ(ud.des.desInpbins.iManualfeed, -2);
    EXPECT_EQ(PlainText(ud.infoSegment, ud.des.desItems.ofsPrName), "Model");
    EXPECT_EQ(InformationSegmentSize(static_cast<uint32_t>(block.size()), ud),
              static_cast<int64_t>(block.size()) - fixed - 36);
  }
}

TEST(Unpack, BitternReadsAPloverBlockAtItsOwnPositions) {
  BlockBuilder b(Layout::Plover);
  b.Set(DesField::ofsDfpgsz, 11).Set(DesField::fIsVariablePaper, 22).Set(DesField::iCustomPageSizeMaxWidth, 44);
  b.Set(DesField::iManualfeed, 33);
  const Bytes block = b.Build();
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{block.data(), block.size()}, Layout::Bittern);
  EXPECT_EQ(ud.des.desPage.fIsVariablePaper, 11);  // bittern's position 62 holds plover's ofsDfpgsz
  EXPECT_EQ(ud.des.desInpbins.iManualfeed, 44);    // bittern's 86 is plover's iCustomPageSizeMaxWidth
  EXPECT_EQ(ud.des.desPage.sReserved2, 0);
}

TEST(Unpack, ADescriptorLongerThanTheBlockIsCutAtItsEnd) {
  BlockBuilder b(Layout::Kestrel);
  b.Set(DesField::usBlockListSize, 1000).Set(DesField::usNumOfUICs, 10).Set(DesField::usNumOfBlocks, 4);
  Bytes block = b.Build();
  block.resize(152 + 20);  // the fixed part and 20 bytes of the list
  const UnpackedDescriptor ud = UnpackDescriptor(ByteSpan{block.data(), block.size()}, Layout::Kestrel);
  EXPECT_EQ(ud.cbDescriptorSegment, 152u + 1000 + 120);
  EXPECT_EQ(ud.blockList.size(), 20u);
  EXPECT_EQ(ud.uicList.size(), 0u);
  EXPECT_EQ(ud.infoSegment.size, 0u);
  EXPECT_EQ(InformationSegmentSize(static_cast<uint32_t>(block.size()), ud), 172 - 1272);

  // A block shorter than the fixed part: the missing fields read as 0.
  Bytes shortBlock(BlockBuilder(Layout::Kestrel).Set(DesField::iSizeBuffer, 5).Set(DesField::ofsFormIndex, 9).Build());
  shortBlock.resize(10);
  const UnpackedDescriptor cut = UnpackDescriptor(ByteSpan{shortBlock.data(), shortBlock.size()}, Layout::Kestrel);
  EXPECT_EQ(cut.des.desItems.iSizeBuffer, 5);
  EXPECT_EQ(cut.des.desForms.ofsFormIndex, 0);
  EXPECT_EQ(cut.infoSegment.size, 0u);
}

// ---- UI blocks and constraints -----------------------------------------------

UnpackedDescriptor Unpacked(const Bytes& block, Layout layout = Layout::Kestrel) {
  return UnpackDescriptor(ByteSpan{block.data(), block.size()}, layout);
}

TEST(Walk, UiBlocksFollowEachOtherByTheirEntryCount) {
  BlockBuilder b(Layout::Kestrel);
  b.AddUiBlock({.name = "A", .entries = {{"a0"}, {"a1"}, {"a2"}}});
  b.AddUiBlock({.name = "B", .usSelectType = 4, .ucGroupType = 1, .ucPanelID = 2, .usDefaultEntry = 7});
  b.AddUiBlock({.name = "C", .usOrderDep = 65535, .entries = {{"c0", "C zero", "v"}}});
  const Bytes block = b.Build();
  const UnpackedDescriptor ud = Unpacked(block);
  const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].position, 0u);
  EXPECT_EQ(blocks[1].position, 18u + 18);
  EXPECT_EQ(blocks[2].position, 36u + 18);
  EXPECT_EQ(UiName(ud.infoSegment, blocks[1].ofsUIName), "B");
  EXPECT_EQ(blocks[1].usSelectType, 4);
  EXPECT_EQ(blocks[1].ucGroupType, 1);
  EXPECT_EQ(blocks[1].ucPanelID, 2);
  EXPECT_EQ(blocks[1].usDefaultEntry, 7);
  EXPECT_EQ(blocks[1].EntryCount(), 0u);
  EXPECT_EQ(blocks[2].usOrderDep, 65535);
  EXPECT_EQ(UiName(ud.infoSegment, blocks[0].Entry(2).ofsOption), "a2");
  EXPECT_EQ(UiName(ud.infoSegment, blocks[0].Entry(2).ofsTransString), "(none)");
  EXPECT_EQ(UiName(ud.infoSegment, blocks[2].Entry(0).ofsTransString), "C zero");
}

TEST(Walk, VisitsAtMostTheStoredNumberOfBlocksAndNoneOfAnEmptyList) {
  BlockBuilder b(Layout::Plover);
  b.AddUiBlock({.name = "A"}).AddUiBlock({.name = "B"}).AddUiBlock({.name = "C"});
  EXPECT_EQ(WalkUiBlocks(Unpacked(BlockBuilder(b).Set(DesField::usNumOfBlocks, 2).Build(), Layout::Plover)).size(), 2u);
  EXPECT_EQ(WalkUiBlocks(Unpacked(BlockBuilder(b).Set(DesField::usBlockListSize, 0).Build(), Layout::Plover)).size(),
            0u);
  // More blocks claimed than the list holds: the walk ends with the list.
  EXPECT_EQ(WalkUiBlocks(Unpacked(BlockBuilder(b).Set(DesField::usNumOfBlocks, 9).Build(), Layout::Plover)).size(), 3u);
}

TEST(Walk, ABlockRunningPastTheListKeepsTheEntriesThatFit) {
  BlockBuilder b(Layout::Kestrel);
  b.AddUiBlock({.name = "A", .entries = {{"a0"}, {"a1"}}, .usNumOfEntries = 500});
  b.AddUiBlock({.name = "B"});
  const Bytes block = b.Build();
  const std::vector<UiBlock> blocks = WalkUiBlocks(Unpacked(block));
  ASSERT_EQ(blocks.size(), 1u);  // B's head lies inside A's claimed entries: the walk ends
  EXPECT_EQ(blocks[0].usNumOfEntries, 500);
  EXPECT_EQ(blocks[0].EntryCount(), 5u);  // a0, a1 and B's 18-byte head read as three more entries
}

TEST(Walk, ConstraintMasksNameOnlyEntriesTheBlockHas) {
  std::vector<UiEntrySpec> forty(40), ten(10);
  BlockBuilder b(Layout::Kestrel);
  b.AddUiBlock({.name = "Forty", .entries = forty});
  b.AddUiBlock({.name = "Ten", .entries = ten});
  b.AddUic({.block1 = 0, .mask1 = 0x80000000u, .block2 = 1, .mask2 = 0x80000000u});
  b.AddUic({.block1 = 1, .mask1 = 0x3, .block2 = 2, .mask2 = 0x1});
  const Bytes block = b.Build();
  const UnpackedDescriptor ud = Unpacked(block);
  const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
  ASSERT_EQ(UicCount(ud), 2u);
  const UIC first = UicAt(ud, 0);
  const UiBlock* a = ConstraintBlock(blocks, first.uicEntry1.ofsUIBlock);
  const UiBlock* c = ConstraintBlock(blocks, first.uicEntry2.ofsUIBlock);
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->SelectableEntries(), 32u);
  EXPECT_EQ(c->SelectableEntries(), 10u);
  EXPECT_TRUE(a->Selects(first.uicEntry1.bOption, 31));
  EXPECT_FALSE(a->Selects(first.uicEntry1.bOption, 30));
  EXPECT_FALSE(c->Selects(first.uicEntry2.bOption, 31));
  EXPECT_FALSE(a->Selects(0, 0));
  const UIC second = UicAt(ud, 1);
  EXPECT_EQ(second.uicEntry1.ofsUIBlock, 1);
  EXPECT_EQ(second.uicEntry1.bOption, 3u);
  EXPECT_EQ(ConstraintBlock(blocks, second.uicEntry2.ofsUIBlock), nullptr);  // no block 2
}

TEST(Walk, ConstraintRecordsStopAtTheEndOfTheirList) {
  BlockBuilder b(Layout::Bittern);
  b.AddUic({}).AddUic({});
  Bytes block = b.Set(DesField::usNumOfUICs, 5).Build();
  block.resize(144 + 12 + 6);
  EXPECT_EQ(UicCount(Unpacked(block, Layout::Bittern)), 1u);
  EXPECT_EQ(UicCount(Unpacked(BlockBuilder(Layout::Bittern).Build(), Layout::Bittern)), 0u);
}

// The default page that the PPD listing gives and the compiler stores: the
// default entry of the first block named PageSize, Letter without one.
TEST(Walk, TheDefaultPageIsTheDefaultEntryOfTheFirstPageSizeBlock) {
  const std::vector<UiEntrySpec> sizes = {{"A4"}, {"Legal"}};
  struct Case {
    const char* what;
    std::vector<UiBlockSpec> blocks;
    size_t block;
    bool fromEntry;
    const char* name;
  };
  const Case cases[] = {
      {"no PageSize block", {{.name = "InputSlot", .entries = sizes}}, 1, false, "Letter"},
      {"its default entry",
       {{.name = "InputSlot", .entries = sizes}, {.name = "PageSize", .usDefaultEntry = 1, .entries = sizes}},
       1, true, "Legal"},
      {"the first PageSize block only",
       {{.name = "PageSize", .entries = sizes}, {.name = "PageSize", .usDefaultEntry = 1, .entries = sizes}},
       0, true, "A4"},
      {"a default past the entries", {{.name = "PageSize", .usDefaultEntry = 2, .entries = sizes}}, 0, false, "Letter"},
      {"a PageSize block without entries", {{.name = "PageSize"}}, 0, false, "Letter"},
      {"no blocks at all", {}, 0, false, "Letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockBuilder b(Layout::Kestrel);
    for (const UiBlockSpec& spec : c.blocks) b.AddUiBlock(spec);
    const Bytes block = b.Build();
    const UnpackedDescriptor ud = Unpacked(block);
    const DefaultPage page = FindDefaultPage(WalkUiBlocks(ud), ud.infoSegment);
    EXPECT_EQ(page.block, c.block);
    EXPECT_EQ(page.fromEntry, c.fromEntry);
    EXPECT_EQ(page.name, c.name);
  }
}

// ---- Strings and tables of the information segment --------------------------

ByteSpan Span(const std::string& s) { return ByteSpan{reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Strings, PlainTextEndsAtItsNulOrTheSegmentAndIsAbsentOutside) {
  const std::string info("\0abc\0tail", 9);
  EXPECT_EQ(PlainText(Span(info), 0), "");
  EXPECT_EQ(PlainText(Span(info), 1), "abc");
  EXPECT_EQ(PlainText(Span(info), 5), "tail");  // no NUL: ends with the segment
  EXPECT_EQ(PlainText(Span(info), 9), "(none)");
  EXPECT_EQ(PlainText(Span(info), -1), "(none)");
  EXPECT_EQ(UiName(Span(info), 0), "(none)");
  EXPECT_EQ(UiName(Span(info), 65535), "(none)");
}

// Which offsets of the descriptor name a string: each field by its text kind.
TEST(Strings, EachKindOfDescriptorStringIsThereFromItsOwnOffsetOn) {
  struct Case {
    DesField field;
    int16_t ofs;
    bool present;
  };
  const Case cases[] = {
      {DesField::ofsPswrd, 1, true},         {DesField::ofsPswrd, 0, false},
      {DesField::ofsPswrd, -1, false},       {DesField::ofsReset, 0, false},
      {DesField::ofsPCFileName, 0, true},    {DesField::ofsPCFileName, -1, false},
      {DesField::ofsInitString, 0, true},    {DesField::ofsTermString, -1, false},
      {DesField::ofsPrName, -7, true},       {DesField::ofsPrName, 0, true},
      {DesField::ofsDuplexTumble, 3, true},  {DesField::ofsDuplexTumble, 0, false},
      {DesField::ofsLspgCmnds, 3, false},    {DesField::ResList_uResOffset, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Des(c.field).name) + " at " + std::to_string(c.ofs));
    DESPPD d{};
    Des(c.field).set(d, c.ofs);
    const std::optional<int16_t> ofs = DesStringOffset(d, c.field);
    EXPECT_EQ(ofs.has_value(), c.present);
    if (ofs) {
      EXPECT_EQ(*ofs, c.ofs);
    }
  }
  // The codes that no view reads are texts to diff, but not to the views.
  EXPECT_FALSE(DesTextViewed(Des(DesField::ofsDuplexFalse).text));
  EXPECT_TRUE(DesTextEncoded(Des(DesField::ofsDuplexFalse).text));
  EXPECT_TRUE(DesTextViewed(Des(DesField::ofsReset).text));
  EXPECT_TRUE(DesTextEncoded(Des(DesField::ofsReset).text));
  EXPECT_FALSE(DesTextEncoded(Des(DesField::ofsDefinputslot).text));
}

TEST(Tables, ResolutionsAndPaperDimensionsStopAtTheSegmentEnd) {
  BlockBuilder b(Layout::Kestrel);
  const uint16_t res = b.AddS16({300, 600, -1});
  const Bytes block = b.Build();
  const ByteSpan info = Unpacked(block).infoSegment;
  int16_t v = 0;
  EXPECT_TRUE(ResolutionAt(info, static_cast<int16_t>(res), 2, &v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(ResolutionAt(info, static_cast<int16_t>(res), 3, &v));
  EXPECT_FALSE(ResolutionAt(info, -2, 0, &v));
  PaperDimension p{};
  EXPECT_TRUE(PaperDimensionAt(info, static_cast<int16_t>(res), 0, &p));
  EXPECT_EQ(p.index, 300);
  EXPECT_EQ(p.height, -1);
  EXPECT_FALSE(PaperDimensionAt(info, static_cast<int16_t>(res), 1, &p));
}

TEST(Tables, ImageableAreasStepOverTheirText) {
  BlockBuilder b(Layout::Kestrel);
  const uint16_t at = b.AddImageableArea(0, 1, 2, 3, 4, "Letter");
  b.AddImageableArea(1, -5, 6, 7, 8, "");
  b.AddS16({2, 9, 9, 9, 9});
  b.AddRaw("cut");  // the last record's text has no NUL
  const Bytes block = b.Build();
  ImageableAreaWalk w = BeginImageableAreas(Unpacked(block).infoSegment, static_cast<int16_t>(at), 9);
  ImageableArea r{};
  ASSERT_TRUE(NextImageableArea(w, &r));
  EXPECT_EQ(r.urx, 3);
  EXPECT_EQ(r.text, "Letter");
  ASSERT_TRUE(NextImageableArea(w, &r));
  EXPECT_EQ(r.index, 1);
  EXPECT_EQ(r.llx, -5);
  EXPECT_EQ(r.text, "");
  ASSERT_TRUE(NextImageableArea(w, &r));
  EXPECT_EQ(r.text, "cut");
  EXPECT_FALSE(NextImageableArea(w, &r));

  ImageableAreaWalk none = BeginImageableAreas(Unpacked(block).infoSegment, static_cast<int16_t>(at), -1);
  EXPECT_FALSE(NextImageableArea(none, &r));
}

TEST(Tables, FontNamesEndEarlyAtAnEmptyName) {
  BlockBuilder b(Layout::Kestrel);
  const uint16_t at = b.AddPlain("Courier");
  b.AddPlain("Symbol");
  b.AddPlain("");
  b.AddPlain("Hidden");
  const Bytes block = b.Build();
  const ByteSpan info = Unpacked(block).infoSegment;
  auto names = [&](int16_t ofs, int16_t count) {
    std::vector<std::string> out;
    FontNameWalk w = BeginFontNames(info, ofs, count);
    std::string_view n;
    while (NextFontName(w, &n)) out.emplace_back(n);
    return out;
  };
  EXPECT_EQ(names(static_cast<int16_t>(at), 5), (std::vector<std::string>{"Courier", "Symbol"}));
  EXPECT_EQ(names(static_cast<int16_t>(at), 1), (std::vector<std::string>{"Courier"}));
  EXPECT_EQ(names(static_cast<int16_t>(at), 0), (std::vector<std::string>{}));
  EXPECT_EQ(names(0, 3), (std::vector<std::string>{"(none)"}));
  EXPECT_EQ(names(-4, 3), (std::vector<std::string>{"(none)"}));
  EXPECT_EQ(names(-4, -3), (std::vector<std::string>{}));
}

TEST(Tables, FormIndexRecordsAreFourBytes) {
  BlockBuilder b(Layout::Kestrel);
  const uint16_t at = b.AddS16({11, 0, 22, 0});
  const Bytes block = b.Build();
  const ByteSpan info = Unpacked(block).infoSegment;
  int16_t name = 0;
  EXPECT_TRUE(FormNameOffsetAt(info, static_cast<int16_t>(at), 1, &name));
  EXPECT_EQ(name, 22);
  EXPECT_FALSE(FormNameOffsetAt(info, static_cast<int16_t>(at), 2, &name));
}

}  // namespace
