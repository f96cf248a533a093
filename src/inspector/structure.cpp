// Action V: the block as the driver's structures hold it. Every field of
// DESPPD under its own name, the UI blocks and constraint records field by
// field, and a table dump of the information segment. Offsets are shown as
// numbers; nothing is resolved or decoded.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "format/layout.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "inspector/dump.h"
#include "inspector/views.h"

namespace {

// ---- Cells of the DESPPD boxes --------------------------------------------
//
// A cell is 36 characters: the name in 24 columns, " = " and a 9-column
// value. A left cell ends with " | ", a right cell (and every cell of a
// one-column box) with " |\n| ", which closes the row and opens the next.

enum class Sep : uint8_t {
  Column,  // " | "
  Row,     // " |\n| "
  Close,   // " |\n": the last cell of desItems and desPage closes the box's last row itself
};

const char* SepText(Sep sep) {
  switch (sep) {
    case Sep::Column: return " | ";
    case Sep::Row: return " |\n| ";
    case Sep::Close: return " |\n";
  }
  return "";
}

enum class CellKind : uint8_t {
  Number,  // "%-25s=   %7d"
  FreeVM,  // lFreeVM alone takes the whole 9 columns for its value
  Offset,  // hexadecimal when above 0, else decimal (0 and negative: absent)
  Blank,   // no field: 36 blanks
};

struct Cell {
  DesField field;  // unused for Blank
  CellKind kind;
  uint8_t column;  // 0 left, 1 right
};

struct Box {
  const char* title[3];  // title rule, title, column rule that opens the first row
  uint8_t columns;
  std::span<const Cell> cells;  // row by row
  Sep lastSeparator;
  const char* end;
};

using F = DesField;
constexpr CellKind N = CellKind::Number;
constexpr CellKind O = CellKind::Offset;

// Note the number cells among the ofs... names: ResList.uResOffset and the
// three ofsDuplex... fields (DesText::EncodedUnread) are shown as plain numbers.
constexpr Cell kDesItemsCells[] = {
    {F::iSizeBuffer, N, 0},              {F::ofsExitserver, O, 1},
    {F::ofsPswrd, O, 0},                 {F::iScreenAngle, N, 1},
    {F::iPpm, N, 0},                     {F::usLanguageLevel, N, 1},
    {F::lFreeVM, CellKind::FreeVM, 0},   {F::ofsTransferNor, O, 1},
    {F::ofsPrType, O, 0},                {F::ofsTransferInv, O, 1},
    {F::ofsPrName, O, 0},                {F::ofsInitString, O, 1},
    {F::iResDpi, N, 0},                  {F::ofsJCLToPS, O, 1},
    {F::ResList_uNumOfRes, N, 0},        {F::ofsTermString, O, 1},
    {F::ResList_uResOffset, N, 0},       {F::sDefaultDuplex, N, 1},
    {F::ResList_bIsJCLResolution, N, 0}, {F::ofsDuplexFalse, N, 1},
    {F::lScrFreq, N, 0},                 {F::ofsDuplexNoTumble, N, 1},
    {F::fIsColorDevice, N, 0},           {F::ofsDuplexTumble, N, 1},
    {F::fIsFileSystem, N, 0},            {F::ofsPCFileName, O, 1},
    {F::ofsReset, O, 0},                 {F::fTTSupport, N, 1},
};

// The grid of the full desPage; a build without ofsDfpgsz and its kin keeps
// the grid with blanks in their place, and only the build with the two
// reserved words fills row 8 on the right and has row 9 at all.
constexpr Cell kDesPageCells[] = {
    {F::ofsDfpgsz, O, 0},        {F::iImgpgpairs, N, 1},
    {F::fIsVariablePaper, N, 0}, {F::ofsImgblPgsz, O, 1},
    {F::ofsDefimagearea, O, 0},  {F::ofsCustomPageSize, O, 1},
    {F::ofsDefpaperdim, O, 0},   {F::iCustomPageSizeMinWidth, N, 1},
    {F::iCmpgpairs, N, 0},       {F::iCustomPageSizeMaxWidth, N, 1},
    {F::ofsLspgCmnds, O, 0},     {F::iCustomPageSizeMinHeight, N, 1},
    {F::iDmpgpairs, N, 0},       {F::iCustomPageSizeMaxHeight, N, 1},
    {F::ofsDimxyPgsz, O, 0},     {F::sReserved1, N, 1},
    {F{}, CellKind::Blank, 0},   {F::sReserved2, N, 1},
};

constexpr Cell kDesInpbinsCells[] = {
    {F::iManualfeed, N, 0},     {F::iInpbinpairs, N, 1},
    {F::ofsManualtrue, O, 0},   {F::ofsCmInpbins, O, 1},
    {F::ofsManualfalse, O, 0},  {F::iNumOfPageSizes, N, 1},
    {F::ofsDefinputslot, O, 0}, {F::ofsPageSizes, O, 1},
};

constexpr Cell kDesOutbinsCells[] = {
    {F::fIsDefoutorder, N, 0},  {F::ofsDefoutputbin, O, 1},
    {F::ofsOrdernormal, O, 0},  {F::iOutbinpairs, N, 1},
    {F::ofsOrderreverse, O, 0}, {F::ofsCmOutbins, O, 1},
};

constexpr Cell kDesFontsCells[] = {{F::ofsDeffont, O, 0}, {F::iFonts, N, 0}, {F::ofsFontnames, O, 0}};
constexpr Cell kDesFormsCells[] = {{F::usFormCount, N, 0}, {F::ofsFormTable, O, 0}, {F::ofsFormIndex, O, 0}};

// The cells agree with the text column of desppd_fields.def: the offset of
// every string that the views show is an offset cell, and the encoded codes
// that no view reads are number cells. The offsets of tables, which the
// column does not name, have their kind in the grid alone.
constexpr bool CellsAgreeWithTexts(std::span<const Cell> cells) {
  for (const Cell& c : cells) {
    if (c.kind == CellKind::Blank) continue;
    const DesText text = DesTextOf(c.field);
    if (DesTextViewed(text) && c.kind != CellKind::Offset) return false;
    if (text == DesText::EncodedUnread && c.kind != CellKind::Number) return false;
  }
  return true;
}
static_assert(CellsAgreeWithTexts(kDesItemsCells) && CellsAgreeWithTexts(kDesPageCells) &&
              CellsAgreeWithTexts(kDesInpbinsCells) && CellsAgreeWithTexts(kDesOutbinsCells) &&
              CellsAgreeWithTexts(kDesFontsCells) && CellsAgreeWithTexts(kDesFormsCells));

constexpr char kWideEnd[] = "+--------------------------------------+--------------------------------------+\n\n";
constexpr char kWideEndAfterRow[] = "\n+--------------------------------------+--------------------------------------+\n\n";
constexpr char kNarrowEndAfterRow[] = "\n+--------------------------------------+\n\n";

// In desInpbins, desOutbins and the one-column boxes the last cell keeps the
// left-column separator and the box end starts with the row's line end, so
// the last row of cells ends in a blank.
const Box kBoxes[] = {
    {{"+-----------------+\n", "| desItems (PPD1) |\n",
      "+-----------------+--------------------+--------------------------------------+\n| "},
     2, kDesItemsCells, Sep::Close, kWideEnd},
    {{"+----------------+\n", "| desPage (PPD2) |\n",
      "+----------------+---------------------+--------------------------------------+\n| "},
     2, kDesPageCells, Sep::Close, kWideEnd},
    {{"+-------------------+\n", "| desInpbins (PPD3) |\n",
      "+-------------------+------------------+--------------------------------------+\n| "},
     2, kDesInpbinsCells, Sep::Column, kWideEndAfterRow},
    {{"+-------------------+\n", "| desOutbins (PPD4) |\n",
      "+-------------------+------------------+--------------------------------------+\n| "},
     2, kDesOutbinsCells, Sep::Column, kWideEndAfterRow},
    {{"+-----------------+\n", "| desFonts (PPD5) |\n", "+-----------------+--------------------+\n| "},
     1, kDesFontsCells, Sep::Column, kNarrowEndAfterRow},
    {{"+-----------------+\n", "| desForms (PPD6) |\n", "+-----------------+--------------------+\n| "},
     1, kDesFormsCells, Sep::Column, kNarrowEndAfterRow},
};

// The stored field of a cell in this build, or nullptr for a blank cell.
const DesFieldInfo* StoredField(const Cell& cell, Layout layout) {
  if (cell.kind == CellKind::Blank || !HasDesField(layout, cell.field)) return nullptr;
  return &Des(cell.field);
}

// An offset cell: an offset of 0 or below is shown as the signed number it
// is, a present one in hexadecimal.
void ShowOffsetCell(FILE* out, const char* name, int16_t value, bool endsRow) {
  std::fprintf(out, "%-24s = ", name);
  if (value > 0)
    std::fprintf(out, "%#9x", static_cast<unsigned>(value));
  else
    std::fprintf(out, "  %7d", value);
  std::fputs(SepText(endsRow ? Sep::Row : Sep::Column), out);
}

void ShowCell(FILE* out, const Cell& cell, const UnpackedDescriptor& ud, Layout layout, Sep sep) {
  const DesFieldInfo* f = StoredField(cell, layout);
  if (f == nullptr) {
    std::fprintf(out, "%36s%s", "", SepText(sep));
    return;
  }
  // Every field is within 32 bits signed: s16, u16 and s32 alike.
  const int value = static_cast<int>(f->get(ud.des));
  switch (cell.kind) {
    case CellKind::Number: std::fprintf(out, "%-25s=   %7d%s", f->name, value, SepText(sep)); break;
    case CellKind::FreeVM: std::fprintf(out, "%-25s= %9d%s", f->name, value, SepText(sep)); break;
    // No box closes on an offset cell, so the row flag says all there is.
    case CellKind::Offset: ShowOffsetCell(out, f->name, static_cast<int16_t>(value), sep == Sep::Row); break;
    case CellKind::Blank: break;
  }
}

// A row whose cells name no field of this build is not part of its box.
bool RowIsStored(std::span<const Cell> row, Layout layout) {
  for (const Cell& c : row)
    if (StoredField(c, layout) != nullptr) return true;
  return false;
}

void ShowBox(FILE* out, const Box& box, const UnpackedDescriptor& ud, Layout layout) {
  for (const char* line : box.title) std::fputs(line, out);
  std::vector<const Cell*> shown;
  for (size_t start = 0; start < box.cells.size();) {
    size_t next = start + 1;
    while (next < box.cells.size() && box.cells[next].column != 0) ++next;
    const std::span<const Cell> row = box.cells.subspan(start, next - start);
    if (RowIsStored(row, layout))
      for (const Cell& c : row) shown.push_back(&c);
    start = next;
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    const Cell& c = *shown[i];
    const Sep sep = i + 1 == shown.size()        ? box.lastSeparator
                    : c.column + 1 == box.columns ? Sep::Row
                                                  : Sep::Column;
    ShowCell(out, c, ud, layout, sep);
  }
  std::fputs(box.end, out);
}

// ---- The list sections ------------------------------------------------------

constexpr char kListRule[] = "+-----------------------------------------------------------------------------+\n";
constexpr char kListEnd[] = "+-----------------------------------------------------------------------------+\n\n";

// A name offset of a UI block. The driver tests it as a signed word, so a
// stored value from 32768 up counts as absent, yet prints the word as the
// unsigned number it is.
void ShowUiNameOffset(FILE* out, const char* label, uint16_t value) {
  std::fputs(label, out);
  if (static_cast<int16_t>(value) > 0)
    std::fprintf(out, "%#9x", static_cast<unsigned>(value));
  else
    std::fprintf(out, "  %7u", static_cast<unsigned>(value));
  std::fputs("                                             |\n", out);
}

void ShowUiList(FILE* out, const UnpackedDescriptor& ud) {
  std::fputs("+--------------------+\n", out);
  std::fputs("| stUIList (UI_LIST) |\n", out);
  std::fputs("+--------------------+--------------------------------------------------------+\n", out);
  std::fprintf(out, "| usNumOfBlocks       =   %7d                                             |\n",
               ud.des.stUIList.usNumOfBlocks);
  std::fprintf(out, "| usBlockListSize     =   %7d                                             |\n",
               ud.des.stUIList.usBlockListSize);
  const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const UiBlock& b = blocks[i];
    std::fputs(kListRule, out);
    std::fprintf(out, "| pBlockList[ %2d ]:                                                           |\n",
                 static_cast<int>(i));
    ShowUiNameOffset(out, "|    ofsUIName        = ", b.ofsUIName);
    ShowUiNameOffset(out, "|    ofsUITransString = ", b.ofsUITransString);
    std::fprintf(out, "|    usOrderDep       =   %7d                                             |\n", b.usOrderDep);
    std::fprintf(out, "|    usDisplayOrder   =   %7d                                             |\n", b.usDisplayOrder);
    std::fprintf(out, "|    usUILocation     =   %7d                                             |\n", b.usUILocation);
    std::fprintf(out, "|    usSelectType     =   %7d                                             |\n", b.usSelectType);
    std::fprintf(out, "|    ucGroupType      =   %7d                                             |\n", b.ucGroupType);
    std::fprintf(out, "|    ucPanelID        =   %7d                                             |\n", b.ucPanelID);
    std::fprintf(out, "|    usDefaultEntry   =   %7d                                             |\n", b.usDefaultEntry);
    std::fprintf(out, "|    usNumOfEntries   =   %7d                                             |\n", b.usNumOfEntries);
    std::fputs("|    uiEntry[]................................................................|\n", out);
    // The stored count as stored above; the entries themselves only as far
    // as the list holds them.
    for (uint32_t k = 0; k < b.EntryCount(); ++k) {
      const UiEntry e = b.Entry(k);
      std::fprintf(out, "|    : %2d:  ofsOption = %#6x   ofsTransString = %#6x   ofsValue = %#6x :|\n",
                   static_cast<int>(k), static_cast<unsigned>(e.ofsOption), static_cast<unsigned>(e.ofsTransString),
                   static_cast<unsigned>(e.ofsValue));
    }
    std::fputs("|    .........................................................................|\n", out);
  }
  std::fputs(kListEnd, out);
}

void ShowUicList(FILE* out, const UnpackedDescriptor& ud) {
  std::fputs("+----------------------+\n", out);
  std::fputs("| stUICList (UIC_LIST) |\n", out);
  std::fputs("+----------------------+------------------------------------------------------+\n", out);
  std::fprintf(out, "| usNumOfUICs             =   %7d                                         |\n",
               ud.des.stUICList.usNumOfUICs);
  const uint32_t count = UicCount(ud);
  for (uint32_t i = 0; i < count; ++i) {
    const UIC r = UicAt(ud, i);
    std::fputs(kListRule, out);
    std::fprintf(out, "| puicBlockList[ %2d ]:                                                        |\n",
                 static_cast<int>(i));
    // ofsUIBlock is a block index, not a byte offset.
    std::fprintf(out, "|    uicEntry1.ofsUIBlock =   %7d                                         |\n",
                 r.uicEntry1.ofsUIBlock);
    std::fprintf(out, "|    uicEntry1.bOption    =%#10x                                         |\n",
                 static_cast<unsigned>(r.uicEntry1.bOption));
    std::fprintf(out, "|    uicEntry2.ofsUIBlock =   %7d                                         |\n",
                 r.uicEntry2.ofsUIBlock);
    std::fprintf(out, "|    uicEntry2.bOption    =%#10x                                         |\n",
                 static_cast<unsigned>(r.uicEntry2.bOption));
  }
  std::fputs(kListEnd, out);
}

// ---- The entry box ----------------------------------------------------------

void ShowEntryBox(FILE* out, const PrinterEntry& entry, const UnpackedDescriptor& ud, int64_t cbInfo) {
  const std::string_view name = PrinterName(entry);  // a 40-byte name has no NUL
  std::fputs("/=============================================================================\\\n", out);
  std::fputs("| PRINTER PAK ENTRY                                                           |\n", out);
  std::fprintf(out, "| %-75.*s |\n", static_cast<int>(name.size()), name.data());
  std::fputs("+-----------------------------------------------------------------------------+\n", out);
  std::fprintf(out, "| %5u bytes total                                                           |\n",
               static_cast<unsigned>(entry.ulDataSize));
  std::fprintf(out, "|  - %5u bytes in descriptor segment                                        |\n",
               static_cast<unsigned>(ud.cbDescriptorSegment));
  // A descriptor that claims more than the block holds leaves a negative
  // size; it is shown as such in the same column.
  if (cbInfo < 0)
    std::fprintf(out, "|  - %5d bytes in information segment                                       |\n",
                 static_cast<int>(cbInfo));
  else
    std::fprintf(out, "|  - %5u bytes in information segment                                       |\n",
                 static_cast<unsigned>(cbInfo));
  std::fputs("\\=============================================================================/\n\n", out);
}

}  // namespace

void ShowStructure(FILE* out, const PrinterEntry& entry, ByteSpan block, const BuildProfile& profile) {
  const UnpackedDescriptor ud = UnpackDescriptor(block, profile.layout);
  const int64_t cbInfo = InformationSegmentSize(entry.ulDataSize, ud);

  ShowEntryBox(out, entry, ud, cbInfo);
  std::fputs("\n-------------------------------------------------------------------------------", out);
  std::fputs("\n                         DESCRIPTOR SEGMENT (DESPPD)                           ", out);
  std::fputs("\n-------------------------------------------------------------------------------\n", out);
  for (const Box& box : kBoxes) ShowBox(out, box, ud, profile.layout);
  ShowUiList(out, ud);
  ShowUicList(out, ud);

  std::fputs("\n-------------------------------------------------------------------------------", out);
  std::fputs("\n                            INFORMATION SEGMENT                                ", out);
  std::fputs("\n-------------------------------------------------------------------------------\n", out);
  // The segment as far as both the block and the size shown above reach:
  // nothing at all when that size is negative.
  DumpTable(out, ud.infoSegment.Sub(0, cbInfo > 0 ? static_cast<uint64_t>(cbInfo) : 0));
  std::fputs("\n", out);
}
