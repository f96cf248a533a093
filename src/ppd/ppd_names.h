// The mappings between a PPD's keywords and what a printer's block holds,
// read in both directions: the compiler fills the block from the keywords,
// and paktool extract writes each keyword from what it fills, so that the
// extracted PPD compiles back to the same block. One table, so that the two
// directions cannot drift apart. (Header only: extract reads it without
// linking libcups.)
//
// The keywords of the project's own, the *Pak family, carry what a block can
// hold and no standard keyword gives (libcups keeps them as attributes, which
// the compiler reads back; doc/paktool.1.in lists them):
//   *PakBlockOrder OPTION: "N"    the option's place in the UI block list, when
//                                 the groups of the PPD would put it elsewhere
//   *PakDisplayOrder OPTION: "N"  usDisplayOrder, when it is not the block's place
//   *PakGroupType OPTION: "N"     ucGroupType, when its group does not give it
//   *PakPanel OPTION: "N"         ucPanelID, when the option's keyword does not give it
//   *PakDefaultEntry OPTION: "N"  usDefaultEntry, when it names no entry (the
//                                 *DefaultOPTION line names the entry a reader shows)
//   *PakField FIELD: "N"          a number field of the descriptor that the PPD's
//                                 standard keywords do not give (iSizeBuffer is
//                                 stored at least as large as the texts need)
//                                 (a text field takes only the value that marks
//                                 its text absent)
//   *PakText FIELD: "TEXT"        a text of the descriptor that the PPD's standard
//                                 keywords do not give, as the block holds it
//   *PakResolutions: "N N ..."    the resolution list, when the Resolution block
//                                 does not give it
//   *PakForms: ""                 no form index, where the PageSize option would
//                                 give one
//   *PakSameText OPTION: "C ..."  the choices of OPTION whose translation is
//                                 stored though it is the choice's keyword again
//   *PakNoText OPTION: ""         OPTION's block stores no translation
//   *PakAreaText PAGE: "TEXT"     the text of PAGE's imageable area, when it is not
//                                 the page size's translation
//   *PakDirectoryIndex: "N"       the printer's place in the directory of the
//                                 file it was extracted from (compile puts the
//                                 printers of such PPDs back in that order)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "format/layout.h"
#include "ppd/ppd_model.h"

namespace ppdtool {

// The printer's texts that PPD keywords fill.
enum class PrinterText {
  DirectoryName,  // the printer's name in the PAK directory
  PrName,         // the descriptor's ofsPrName (the directory name when no keyword fills it)
  PrType,         // the descriptor's ofsPrType
  PcFileName,     // the descriptor's ofsPCFileName
};

struct NameKeyword {
  const char* keyword;                        // as the PPD spells it, with its '*'
  std::optional<std::string> Model::*member;  // where the model holds its value
  PrinterText fills;
  bool parenthesized;  // the PPD's value is the text in parentheses: "(text)"
};

// For each text, the keywords that fill it, the first present deciding.
inline constexpr NameKeyword kNameKeywords[] = {
    {"*ShortNickName", &Model::shortNickName, PrinterText::DirectoryName, false},
    {"*ModelName", &Model::modelName, PrinterText::DirectoryName, false},
    {"*NickName", &Model::nickName, PrinterText::DirectoryName, false},
    {"*ModelName", &Model::modelName, PrinterText::PrName, false},
    {"*Product", &Model::product, PrinterText::PrType, true},
    {"*PCFileName", &Model::pcFileName, PrinterText::PcFileName, false},
};

// The text as the model's keywords fill it: the first row of kNameKeywords
// for `text` whose keyword the model has, its parentheses taken off where
// the row has them; nullopt when none has (PrName: see kNameKeywords' rows;
// the compiler then takes the directory name).
inline std::optional<std::string> TextFromKeywords(const Model& m, PrinterText text) {
  for (const NameKeyword& k : kNameKeywords) {
    if (k.fills != text || !(m.*k.member)) continue;
    std::string v = *(m.*k.member);
    if (k.parenthesized && v.size() >= 2 && v.front() == '(' && v.back() == ')') v = v.substr(1, v.size() - 2);
    return v;
  }
  return std::nullopt;
}

// The text that extract writes a keyword with: the text for which it is the
// first keyword (so that it decides it), else that of its first row; nullopt
// when the keyword fills nothing. `of` gives each text of the block (nullopt:
// the block has none, and the keyword is left out when it decides it).
template <typename TextOf>
std::optional<std::string> KeywordValue(std::string_view keyword, TextOf of) {
  const NameKeyword* first = nullptr;
  for (const NameKeyword& k : kNameKeywords) {
    if (k.keyword != keyword) continue;
    if (first == nullptr) first = &k;
    bool decides = true;
    for (const NameKeyword& e : kNameKeywords) {
      if (&e == &k) break;
      if (e.fills == k.fills) decides = false;
    }
    if (decides) {
      first = &k;
      break;
    }
  }
  if (first == nullptr) return std::nullopt;
  const std::optional<std::string> v = of(first->fills);
  if (!v) return std::nullopt;
  return first->parenthesized ? "(" + *v + ")" : *v;
}

// The UI blocks' panels: the predefined options go on panel 2, every other
// on panel 1.
inline constexpr const char* kPredefinedOptions[] = {"PageSize", "PageRegion", "InputSlot", "ManualFeed", "Resolution",
                                                     "Duplex",   "OutputBin",  "MediaType", "Collate",    "OutputOrder"};
inline constexpr int kPredefinedPanel = 2, kOtherPanel = 1;
inline int PanelOf(std::string_view keyword) {
  for (const char* k : kPredefinedOptions)
    if (keyword == k) return kPredefinedPanel;
  return kOtherPanel;
}

// The UI blocks' group types: 1 for the options of this group, 0 for the rest.
inline constexpr char kInstallableGroup[] = "InstallableOptions";
inline constexpr char kInstallableGroupText[] = "Installable Options";
inline int GroupTypeOf(std::string_view group) { return group == kInstallableGroup ? 1 : 0; }

// The descriptor's fields that the block's lists and tables lay out (their
// counts and offsets) and its run-time addresses: every other number field
// is one that *PakField may give.
inline constexpr DesField kLaidOutFields[] = {
    DesField::ResList_uNumOfRes, DesField::ResList_uResOffset, DesField::iDmpgpairs,      DesField::ofsDimxyPgsz,
    DesField::iImgpgpairs,       DesField::ofsImgblPgsz,       DesField::iFonts,          DesField::ofsFontnames,
    DesField::usFormCount,       DesField::ofsFormIndex,       DesField::usNumOfBlocks,   DesField::usBlockListSize,
    DesField::usNumOfUICs,       DesField::ofsLspgCmnds,       DesField::ofsCmInpbins,    DesField::ofsPageSizes,
    DesField::ofsFormTable,      DesField::ofsCmOutbins,
};
inline bool PakFieldTakes(const DesFieldInfo& f) {
  if (f.type == DesType::A32) return false;
  for (DesField l : kLaidOutFields)
    if (&Des(l) == &f) return false;
  return true;
}

// The *Pak keywords (above), without their '*'.
inline constexpr char kPakBlockOrder[] = "PakBlockOrder";
inline constexpr char kPakDisplayOrder[] = "PakDisplayOrder";
inline constexpr char kPakGroupType[] = "PakGroupType";
inline constexpr char kPakPanel[] = "PakPanel";
inline constexpr char kPakDefaultEntry[] = "PakDefaultEntry";
inline constexpr char kPakField[] = "PakField";
inline constexpr char kPakText[] = "PakText";
inline constexpr char kPakResolutions[] = "PakResolutions";
inline constexpr char kPakForms[] = "PakForms";
inline constexpr char kPakSameText[] = "PakSameText";
inline constexpr char kPakNoText[] = "PakNoText";
inline constexpr char kPakAreaText[] = "PakAreaText";
inline constexpr char kPakDirectoryIndex[] = "PakDirectoryIndex";

}  // namespace ppdtool
