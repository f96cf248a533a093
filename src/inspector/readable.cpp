// Action R: the printer's data as a labelled report for a person to read.
// Only the fields that mean something to a reader are shown; string offsets
// are resolved, the coded values of the UI blocks are spelled out, and each
// constraint becomes one line naming its two blocks and their options.
//
// Labels ending in a colon are padded to 37 characters so that every value
// starts in column 38; two lines of the report have always been left
// unpadded and keep that form.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/decode.h"
#include "format/layout.h"
#include "format/ui_codes.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "inspector/text.h"
#include "inspector/views.h"

namespace {

// A coded field's word, or "Unknown" for a code the table does not list.
const char* WordFor(std::span<const UiCodeWord> table, uint16_t code) {
  const UiCodeWord* w = FindUiCode(table, code);
  return w != nullptr ? w->readable : "Unknown";
}

// What every line of one report reads from: the stream, the information
// segment, and the one scratch text that every decoded string goes through.
struct Report {
  FILE* out;
  const DESPPD& des;
  ByteSpan info;
  std::string scratch;
};

// A descriptor string as stored, "(none)" where its offset names none by the
// field's text kind.
std::string Plain(const Report& r, DesField f) {
  const std::optional<int16_t> ofs = DesStringOffset(r.des, f);
  return Terminated(ofs ? PlainText(r.info, *ofs) : kNone);
}
// UI block and entry offsets are unsigned; only 0 is absent.
std::string Name(const Report& r, uint16_t ofs) { return Terminated(UiName(r.info, ofs)); }
// Command texts, decoded and quoted. Valid until the next fetch.
const char* Quoted(Report& r, int32_t ofs) {
  GetQuotedString(ofs, r.info, r.scratch);
  return r.scratch.c_str();
}
// A descriptor command text, decoded and quoted; "(none)" where its offset
// names none. Valid until the next fetch.
const char* Quoted(Report& r, DesField f) {
  const std::optional<int16_t> ofs = DesStringOffset(r.des, f);
  if (!ofs) return r.scratch.assign(kNone).c_str();
  return Quoted(r, *ofs);
}
// JCL strings, decoded with control bytes bracketed; an empty one shows as
// absent. Valid until the next fetch.
const char* Escaped(Report& r, DesField f) {
  const std::optional<int16_t> ofs = DesStringOffset(r.des, f);
  if (!ofs || GetEscapedString(*ofs, r.info, r.scratch).empty()) r.scratch.assign(kNone);
  return r.scratch.c_str();
}

void PrintTitle(FILE* out, const PrinterEntry& entry) {
  std::fprintf(out, "==============================================================================\n");
  std::fprintf(out, "PRINTER PAK ENTRY  -  \"%s\"\n", Terminated(PrinterName(entry)).c_str());
  std::fprintf(out, "==============================================================================\n");
}

void PrintBasicData(Report& r, const PPD1& d, bool hasTrueType) {
  FILE* out = r.out;
  std::fprintf(out, "\nBasic Data\n----------\n");
  std::fprintf(out, "Language level:                      %d\n", d.usLanguageLevel);
  std::fprintf(out, "Password:                            %s\n", Plain(r, DesField::ofsPswrd).c_str());
  std::fprintf(out, "PPM:                                 %d\n", d.iPpm);
  std::fprintf(out, "FreeVM:                              %d\n", static_cast<int>(d.lFreeVM));
  std::fprintf(out, "Printer type:                        %s\n", Plain(r, DesField::ofsPrType).c_str());
  std::fprintf(out, "Printer name:                        %s\n", Plain(r, DesField::ofsPrName).c_str());
  std::fprintf(out, "ColorDevice:                         %d\n", d.fIsColorDevice);
  std::fprintf(out, "FileSystem:                          %d\n", d.fIsFileSystem);
  std::fprintf(out, "PC Filename:                         %s\n", Plain(r, DesField::ofsPCFileName).c_str());
  std::fprintf(out, "Default DPI:                         %d\n", d.iResDpi);
  if (hasTrueType) std::fprintf(out, "TrueType font support:               %d\n", d.fTTSupport);

  if (d.ResList.uNumOfRes != 0) {
    if (d.ResList.bIsJCLResolution != 0)
      std::fprintf(out, "Defined JCL resolutions (%d)\n", d.ResList.uNumOfRes);
    else
      std::fprintf(out, "Defined resolutions (%d)\n", d.ResList.uNumOfRes);
    // The list is only there when its offset is; a negative count lists nothing.
    if (d.ResList.uResOffset > 0) {
      for (int32_t i = 0; i < d.ResList.uNumOfRes; ++i) {
        int16_t dpi;
        if (!ResolutionAt(r.info, d.ResList.uResOffset, i, &dpi)) break;
        std::fprintf(out, " - %d\n", dpi);
      }
    }
  }

  std::fprintf(out, "ScreenAngle:                         %d\n", static_cast<int>(d.iScreenAngle));
  std::fprintf(out, "ScreenFreq:                          %d\n", static_cast<int>(d.lScrFreq));
  // The reset command is shown as stored, not decoded like the commands after it.
  std::fprintf(out, "Reset command:                       %s\n", Plain(r, DesField::ofsReset).c_str());
  std::fprintf(out, "ExitServer command:                  %s\n", Quoted(r, DesField::ofsExitserver));
  std::fprintf(out, "Transfer Normalized command:         %s\n", Quoted(r, DesField::ofsTransferNor));
  std::fprintf(out, "Transfer Normalized.Inverse command: %s\n", Quoted(r, DesField::ofsTransferInv));
  std::fprintf(out, "JCLBegin/InitPostScriptMode command: %s\n", Escaped(r, DesField::ofsInitString));
  std::fprintf(out, "JCLToPSInterpreter command:          %s\n", Escaped(r, DesField::ofsJCLToPS));
  std::fprintf(out, "JCLEnd/TermPostScriptMode command:   %s\n", Escaped(r, DesField::ofsTermString));
}

void PrintPageProperties(Report& r, const PPD2& d) {
  FILE* out = r.out;
  std::fprintf(out, "\nPage Properties\n---------------\n");
  std::fprintf(out, "Variable paper:                      %d\n", d.fIsVariablePaper);
  std::fprintf(out, "Paper dimension pairs:               %d\n", d.iDmpgpairs);
  for (int32_t i = 0; i < d.iDmpgpairs; ++i) {
    PaperDimension p;
    if (!PaperDimensionAt(r.info, d.ofsDimxyPgsz, i, &p)) break;
    std::fprintf(out, "  %2d - %4d %4d\n", p.index, p.width, p.height);
  }
  std::fprintf(out, "Imageable coordinate pairs: %d\n", d.iImgpgpairs);
  ImageableAreaWalk w = BeginImageableAreas(r.info, d.ofsImgblPgsz, d.iImgpgpairs);
  ImageableArea a;
  while (NextImageableArea(w, &a)) {
    std::fprintf(out, "  %2d - %4d %4d ", a.index, a.llx, a.lly);
    std::fprintf(out, "%4d %4d  (%s)\n", a.urx, a.ury, Terminated(a.text).c_str());
  }
  std::fprintf(out, "Custom Page Size command:            %s\n", Quoted(r, DesField::ofsCustomPageSize));
  std::fprintf(out, "Custom Page min width:               %d\n", d.iCustomPageSizeMinWidth);
  std::fprintf(out, "Custom Page max width:               %d\n", d.iCustomPageSizeMaxWidth);
  std::fprintf(out, "Custom Page min height:              %d\n", d.iCustomPageSizeMinHeight);
  std::fprintf(out, "Custom Page max height:              %d\n", d.iCustomPageSizeMaxHeight);
}

void PrintInputTrays(Report& r, const PPD3& d) {
  FILE* out = r.out;
  std::fprintf(out, "\nInput Trays\n-----------\n");
  std::fprintf(out, "Manual Feed:                         %d\n", d.iManualfeed);
  std::fprintf(out, "Manual Feed set command:             %s\n", Quoted(r, DesField::ofsManualtrue));
  std::fprintf(out, "Manual Feed unset disable:           %s\n", Quoted(r, DesField::ofsManualfalse));
  std::fprintf(out, "Default input tray:                  %s\n", Plain(r, DesField::ofsDefinputslot).c_str());
  std::fprintf(out, "Input tray pairs:                    %d\n", d.iInpbinpairs);
  std::fprintf(out, "Input tray paper sizes:              %d\n", d.iNumOfPageSizes);
}

void PrintOutputTrays(Report& r, const PPD4& d) {
  FILE* out = r.out;
  std::fprintf(out, "\nOutput Trays\n------------\n");
  // Stored as 0 normal, 1 reverse; the driver takes anything but 0 as reverse.
  std::fprintf(out, "Default output order:                %s\n", d.fIsDefoutorder != 0 ? "Reverse" : "Normal");
  std::fprintf(out, "Normal Output command:               %s\n", Quoted(r, DesField::ofsOrdernormal));
  std::fprintf(out, "Reverse Output command:              %s\n", Quoted(r, DesField::ofsOrderreverse));
  std::fprintf(out, "Default output tray:                 %s\n", Plain(r, DesField::ofsDefoutputbin).c_str());
  std::fprintf(out, "Output tray pairs:                   %d\n", d.iOutbinpairs);
}

void PrintFonts(Report& r, const PPD5& d) {
  FILE* out = r.out;
  std::fprintf(out, "\nFonts\n-----\n");
  std::fprintf(out, "Default font:                        %s\n", Plain(r, DesField::ofsDeffont).c_str());
  std::fprintf(out, "Supported hardware fonts:            %d\n", d.iFonts);
  FontNameWalk w = BeginFontNames(r.info, d.ofsFontnames, d.iFonts);
  std::string_view name;
  while (NextFontName(w, &name)) std::fprintf(out, "  - %s\n", Terminated(name).c_str());
}

void PrintForms(Report& r, const PPD6& d) {
  FILE* out = r.out;
  std::fprintf(out, "\nForms\n-----\n");
  std::fprintf(out, "Number of forms:                     %d\n", d.usFormCount);
  for (int32_t j = 0; j < d.usFormCount; ++j) {
    int16_t ofsName;
    if (!FormNameOffsetAt(r.info, d.ofsFormIndex, j, &ofsName)) break;
    std::fprintf(out, "  - %s\n", Quoted(r, ofsName));
  }
}

void PrintUiBlock(Report& r, const UiBlock& b, int j) {
  FILE* out = r.out;
  std::fprintf(out, "\n* \"%s\"  (%d)\n", Name(r, b.ofsUIName).c_str(), j);
  std::fprintf(out, "   Translation string:               \"%s\"\n", Name(r, b.ofsUITransString).c_str());
  std::fprintf(out, "   Order index value:                %d\n", b.usOrderDep);
  std::fprintf(out, "   Display order:                    %d\n", b.usDisplayOrder);
  std::fprintf(out, "   Location:                         ");
  std::fprintf(out, "%s\n", WordFor(kUiLocationWords, b.usUILocation));
  std::fprintf(out, "   UI selection type:                ");
  std::fprintf(out, "%s\n", WordFor(kUiSelectTypeWords, b.usSelectType));
  std::fprintf(out, "   Scope:                            %s\n", b.ucGroupType == 1 ? "Printer property" : "Job property");
  std::fprintf(out, "   Panel ID:                         ");
  std::fprintf(out, "%s\n", WordFor(kUiPanelWords, b.ucPanelID));
  std::fprintf(out, "   Default value:                    %d\n", b.usDefaultEntry);
  std::fprintf(out, "   Number of values:                 %d\n", b.usNumOfEntries);
  for (uint32_t k = 0; k < b.EntryCount(); ++k) {
    const UiEntry e = b.Entry(k);
    std::fprintf(out, "   - Name:                           \"%s\"  (%d)\n", Name(r, e.ofsOption).c_str(),
                 static_cast<int>(k));
    std::fprintf(out, "     Translation:                    \"%s\"\n", Name(r, e.ofsTransString).c_str());
    // ofsValue is unsigned: a value placed beyond 32767 bytes is present too.
    std::fprintf(out, "     Value:                          %s\n", Quoted(r, e.ofsValue));
  }
}

// The name of the block that one side of a constraint names. An index that
// the walk does not reach names no block.
std::string ConstraintBlockName(const Report& r, const UiBlock* b) {
  return b != nullptr ? Name(r, b->ofsUIName) : Terminated(kNone);
}

// For a non-zero mask: " ==" and the names of the entries it selects. The
// " ==" stands even when every set bit lies beyond the block's entries.
void PrintSelectedOptions(Report& r, const UiBlock* b, uint32_t bOption) {
  if (bOption == 0) return;
  std::fprintf(r.out, " ==");
  if (b == nullptr) return;
  for (uint32_t k = 0; k < b->SelectableEntries(); ++k)
    if (b->Selects(bOption, k)) std::fprintf(r.out, " %s", Name(r, b->Entry(k).ofsOption).c_str());
}

void PrintUserInterface(Report& r, const UnpackedDescriptor& ud) {
  FILE* out = r.out;
  const UI_LIST& ui = ud.des.stUIList;
  std::fprintf(out, "\n\nUser Interface Items\n--------------------\n");
  std::fprintf(out, "Total size of UI list:               %d\n", ui.usBlockListSize);
  std::fprintf(out, "Number of UI items:                  %d\n", ui.usNumOfBlocks);
  const std::vector<UiBlock> blocks = WalkUiBlocks(ud);
  for (size_t j = 0; j < blocks.size(); ++j) PrintUiBlock(r, blocks[j], static_cast<int>(j));

  std::fprintf(out, "\n\nUser Interface Constraints\n--------------------------\n");
  std::fprintf(out, "Number of mutually exlusive item sets: %d\n", ud.des.stUICList.usNumOfUICs);
  const uint32_t count = UicCount(ud);
  for (uint32_t i = 0; i < count; ++i) {
    const UIC uic = UicAt(ud, i);
    const UiBlock* first = ConstraintBlock(blocks, uic.uicEntry1.ofsUIBlock);
    const UiBlock* second = ConstraintBlock(blocks, uic.uicEntry2.ofsUIBlock);
    std::fprintf(out, " - (%s", ConstraintBlockName(r, first).c_str());
    PrintSelectedOptions(r, first, uic.uicEntry1.bOption);
    std::fprintf(out, ") with ");
    std::fprintf(out, "(%s", ConstraintBlockName(r, second).c_str());
    PrintSelectedOptions(r, second, uic.uicEntry2.bOption);
    std::fprintf(out, ")\n");
  }
}

}  // namespace

void ShowReadable(FILE* out, const PrinterEntry& entry, ByteSpan block, const BuildProfile& profile) {
  // Only the layout that stores fTTSupport has the TrueType line.
  const bool hasTrueType = HasDesField(profile.layout, DesField::fTTSupport);

  const UnpackedDescriptor ud = UnpackDescriptor(block, profile.layout);
  Report r{out, ud.des, ud.infoSegment, {}};
  PrintTitle(out, entry);
  PrintBasicData(r, ud.des.desItems, hasTrueType);
  PrintPageProperties(r, ud.des.desPage);
  PrintInputTrays(r, ud.des.desInpbins);
  PrintOutputTrays(r, ud.des.desOutbins);
  PrintFonts(r, ud.des.desFonts);
  PrintForms(r, ud.des.desForms);
  PrintUserInterface(r, ud);
}
