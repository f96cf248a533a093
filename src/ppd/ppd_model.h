// What a PPD consumer sees of a PPD file, as libcups's PPD reader gives it:
// the options with their choices, the constraints, the page sizes, the fonts,
// the custom page size and the main-keyword attributes. paktool compile builds
// from this model and paktool roundtrip compares two of them, so both read a PPD the same
// way (relaxed conformance, as every PPD consumer built on libcups does).
//
// Every text of the model (translations, the printer's names, *PCFileName)
// is in UTF-8, whatever the PPD's *LanguageEncoding: libcups converts the
// translations and *NickName of the encodings it knows and hands the other
// attribute values over as the PPD's bytes, which LoadPpd converts. Code
// (choices' code, the JCL strings, attribute values) stays as the PPD has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/ascii.h"

namespace ppdtool {

// libcups's ppd_ui_t and ppd_section_t, kept as plain numbers here.
enum class UiType : int { Boolean = 0, PickOne = 1, PickMany = 2 };
enum class Section : int { Any = 0, Document = 1, Exit = 2, Jcl = 3, Page = 4, Prolog = 5 };

struct Choice {
  std::string keyword;
  std::string text;  // libcups puts the keyword here when the PPD has no translation
  std::string code;  // as libcups holds it: hexadecimal substrings decoded in JCL options only
};

struct Option {
  std::string keyword;
  std::string text;
  std::string defchoice;
  int ui = 1;
  int section = 0;
  float order = 0;
  std::vector<Choice> choices;  // the "Custom" choice that libcups makes for a custom page size is left out
  bool customParams = false;    // a *Custom<keyword> with parameters (other than the page size)
  std::string group;            // keyword of the group that lists it (for a subgroup, its parent's)
  int FindChoice(std::string_view keyword) const;  // index, -1 when absent (ASCII case ignored, as libcups does)
};

struct Constraint {
  std::string option1, choice1, option2, choice2;  // an empty choice stands for every choice (below)
};

struct PageSize {
  std::string name;
  float width = 0, length = 0;
  float left = 0, bottom = 0, right = 0, top = 0;  // the imageable area, lower left and upper right
};

struct Attribute {
  std::string name, qualifier, text, value;  // "*name qualifier/text: value"
};

struct Model {
  std::vector<Option> options;  // groups and their subgroups in order, each option where its group lists it
  std::vector<Constraint> constraints;
  std::vector<PageSize> sizes;
  std::vector<std::string> fonts;
  std::vector<Attribute> attributes;  // main keywords that are neither options nor choices
  std::string encoding;               // *LanguageEncoding, as the PPD spells it (empty when absent)

  int languageLevel = 0;
  bool colorDevice = false;
  int throughput = 0;
  std::optional<std::string> ttRasterizer, pcFileName, modelName, shortNickName, nickName, product;
  std::optional<std::string> jclBegin, jclToPs, jclEnd;  // hexadecimal substrings decoded by libcups

  bool variableSizes = false;
  float customMin[2] = {0, 0}, customMax[2] = {0, 0};
  std::optional<std::string> customPageSizeCode;  // the code of *CustomPageSize True

  int FindOption(std::string_view keyword) const;  // index, -1 when absent (ASCII case ignored)
  const Attribute* FindAttribute(std::string_view name, std::string_view qualifier = {}) const;
};

// The longest line a PPD reader takes (libcups refuses a longer one).
constexpr size_t kPpdLineLimit = 255;

// Why a PPD could not be loaded: the file could not be opened or read, or
// libcups does not take it for a PPD.
enum class LoadFailure { None, Unreadable, NotPpd };

// Opens the PPD with libcups in relaxed conformance and fills *model; path
// "-" reads standard input. On failure returns false and sets *error to the
// system's reason or to libcups's message and line, and *failure (when given)
// to its kind.
bool LoadPpd(const std::string& path, Model* model, std::string* error, LoadFailure* failure = nullptr);

// Whether the model holds anything beyond the *PPD-Adobe header line (libcups
// opens a file of that line alone as an empty PPD).
bool HasPpdContent(const Model& model);

// ---- Constraints as pairs --------------------------------------------------

// A constraint resolved against the options of a model: the option indices
// and the choice indices on each side. A side without a choice stands for
// each choice of its option other than None, False and Off.
struct ResolvedConstraint {
  int option1 = -1, option2 = -1;
  std::vector<int> choices1, choices2;
  std::string problemKind;  // a short class of the problem, as ppdtool::Loss::kind
  std::string problem;      // empty when both sides name an option and, where given, one of its choices
  std::string subject;      // what the problem names: "*Option" or "*Option Choice"
};
ResolvedConstraint ResolveConstraint(const Model& model, const Constraint& c);

// Whether a choice counts as "off" for a constraint that names no choice.
bool IsOffChoice(std::string_view keyword);

// ---- Comparing code ----------------------------------------------------------

// PPD hexadecimal substrings decoded the way libcups decodes them ("<"
// followed by a hexadecimal digit opens one; it ends at ">").
std::string DecodePpdHex(std::string_view s);
// Code as a consumer compares it across readers: hexadecimal substrings
// decoded and every CR LF taken as LF.
std::string NormalizeCode(std::string_view s);

}  // namespace ppdtool
