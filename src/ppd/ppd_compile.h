// Compiling one PPD model into one printer's device data block. The blocks
// go into a PAK file through the one PAK writer (format/pak_writer.h).
//
// What the block cannot hold is a loss: a constraint on a choice past the
// 32 that a mask names, on an option that is no UI option or on a choice an
// option lacks; a default that names no entry of its block (the first entry
// is stored, so that the block names one); a text that starts past the
// reach of its 16-bit offset; a value wider than its field; a page size that
// PageSize does not list; the "Custom" choice of a custom option (other than
// the custom page size), whose parameters have no field; a text with a
// character that code page 850, the driver's, lacks (every stored text is in
// that code page; command code is bytes for the printer and is never
// converted), and a translation with a control character other than a line
// break or a tab; code or a line that a PPD reader could not read back from
// the PPD that the file gives (paktool extract). Without `lossy` a printer
// with a loss is not compiled; with it the item is left out (or cut to its
// field) and compiling goes on. Either way every loss is reported, and each
// names what it takes from what the file gives back (Taken), so that a
// comparison can check that everything else is kept.
//
// Notes report what the block keeps in another form than the PPD: numbers
// that the block stores as whole numbers (page dimensions, order
// dependencies, which are also at least 1), and PPD items that the profile
// has no field for at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/layout.h"
#include "ppd/ppd_model.h"

namespace ppdtool {

// One thing a loss takes from the model, as the listing gives it back.
struct Taken {
  enum class What {
    Option,       // the option `option` (its first definition, or the one defined at `index`)
    Choice,       // the choice `choice` of `option`
    Text,         // the translation of `option` (or of its `choice`): the keyword stands for it
    Code,         // the code of `choice` of `option`: empty
    Default,      // the default of `option` becomes `value`
    Pair,         // the constraint pair `option` `choice` `option2` `choice2`
    PageSize,     // the page size `option` (dimensions and imageable area)
    Value,        // the feature `option` (*PCFileName, *Throughput, *JCLBegin, ...) becomes `value`
    Absent,       // the feature `option` is absent
    Fonts,        // the font list
  };
  What what = What::Option;
  std::string option, choice, option2, choice2, value;
  int index = -1;
};

// Where a PPD gives an item: its main keyword and option keyword, as a
// line "*keyword spec/translation: value" starts (for an option,
// "OpenUI" and its keyword; for a constraint, "UIConstraints" and its four
// names joined by single spaces). ppd_lines.h finds the line.
struct PpdPlace {
  std::string keyword, spec;
  int nth = 0;  // of the lines that start so, the how manieth (from 0)
};

struct Loss {
  std::string kind;     // the cause: a short class, the same for every loss of its sort
  std::string text;     // what the block cannot hold, and why
  std::string outcome;  // what a lossy compile does with it ("the choice is left out"); empty when text says it
  std::string subject;  // the keyword that an account of many losses of one cause names ("*Stapler")
  PpdPlace place;       // the PPD line that gives the item (keyword empty: none known)
  std::vector<Taken> taken;
};

// The text of a loss as the account gives it: with `lossy` followed by
// what the compile does with the item.
std::string LossText(const Loss& loss, bool lossy);

// The compiler's result: the printer's name and block, and the account of
// what the block could not hold. paktool's CompiledPpd keeps it whole beside
// the PPD's path; the writer takes the name and the block (PakImagePrinter).
struct CompiledPrinter {
  std::string name;  // for the printer directory, in code page 850
  std::vector<uint8_t> block;
  std::vector<Loss> losses;
  std::vector<std::string> notes;
  bool compiled = false;  // block holds the printer (no loss, or lossy)
  // *PakDirectoryIndex: the printer's place in the directory it was
  // extracted from, when the PPD gives one.
  std::optional<int64_t> directoryIndex;
};

// `fallbackName` names the printer when the PPD has neither *ShortNickName,
// *ModelName nor *NickName.
CompiledPrinter CompilePrinter(const Model& model, Layout layout, bool lossy, const std::string& fallbackName);

// Order dependencies as the block stores them: whole numbers from 1 on
// (usOrderDep holds one less). Fractions are rounded, values below 1 become 1.
int32_t StoredOrder(float order);
// Page dimensions and custom page size limits as the block stores them.
int32_t StoredDimension(float points);

// The model as a lossy compile keeps it: what each loss takes is taken from
// it (in UTF-8, as the model holds its texts).
Model WithLossesApplied(const Model& model, const std::vector<Loss>& losses);

}  // namespace ppdtool
