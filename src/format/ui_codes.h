// The coded fields of a UI block spelled out: where its code goes
// (usUILocation), how its options are chosen (usSelectType) and which panel
// shows it (ucPanelID). The PPD listing writes the PPD keyword of a code, the
// readable view its own word, and the PPD compiler stores the code of a
// keyword; all three read these tables.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct UiCodeWord {
  uint16_t code;
  const char* ppd;       // the PPD keyword; nullptr where PPDs have none
  const char* readable;  // the word of the readable view
};

// usUILocation 1: the option's code is job control, sent before the
// PostScript job. PPD readers expect such an option between *JCLOpenUI and
// *JCLCloseUI, and decode <XX> in its code.
inline constexpr uint16_t kJclSetupLocation = 1;

inline constexpr UiCodeWord kUiLocationWords[] = {
    {0, "AnySetup", "Any"},
    {kJclSetupLocation, "JCLSetup", "JCL"},
    {2, "PageSetup", "Page"},
    {4, "DocumentSetup", "Document"},
    {8, "Prolog", "Prolog"},
    {16, "ExitServer", "ExitServer"},
};

inline constexpr UiCodeWord kUiSelectTypeWords[] = {
    {1, "PickOne", "PickOne"},
    {2, "PickMany", "PickMany"},
    {4, "Boolean", "Boolean"},
};

inline constexpr UiCodeWord kUiPanelWords[] = {
    {0, nullptr, "IBM"},
    {1, nullptr, "OEM"},
    {2, nullptr, "Predefined"},
};

// The row of a code; nullptr for a code that the table does not list.
constexpr const UiCodeWord* FindUiCode(std::span<const UiCodeWord> table, uint16_t code) {
  for (const UiCodeWord& w : table)
    if (w.code == code) return &w;
  return nullptr;
}

// The row of a PPD keyword, compared exactly; nullptr when no row has it.
constexpr const UiCodeWord* FindUiKeyword(std::span<const UiCodeWord> table, std::string_view ppd) {
  for (const UiCodeWord& w : table)
    if (w.ppd != nullptr && ppd == w.ppd) return &w;
  return nullptr;
}
