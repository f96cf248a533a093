// Comparing a PPD with the listing of its compiled block, as paktool
// roundtrip does it: both read with the PPD reader (ppd_model.h), compared as
// a PPD consumer sees them. What the block stores in another form (whole
// numbers, decoded code, the "Custom" choice of a custom option) is compared
// apart and counted, not taken for a difference.
#pragma once

#include <string>
#include <vector>

#include "ppd/ppd_model.h"

namespace ppdtool {


// What two readings are compared apart, and not counted as differences.
struct ComparedApart {
  long codes = 0;       // equal after hexadecimal decoding and CR LF as LF
  long orders = 0;      // order dependency stored as a whole number from 1
  long dimensions = 0;  // page dimension or custom limit stored as a whole number
  long customs = 0;     // "Custom" choice of a custom option, read back as "_Custom"
  void Add(const ComparedApart& o) {
    customs += o.customs;
    codes += o.codes;
    orders += o.orders;
    dimensions += o.dimensions;
  }
};

struct ModelDifferences {
  std::vector<std::string> lines;  // one a difference
  ComparedApart apart;
};

// Compares a PPD with the listing of its compiled block as a PPD consumer
// sees them: options (keyword, translation, UI type, section, order,
// default), their choices (keyword, translation, code), the constraints as
// pairs, the page sizes with their imageable areas, the fonts, the custom
// page size, the JCL strings and a few printer features (*TTRasterizer
// Type42 only with `trueTypeFlag`, where the block stores it).
ModelDifferences CompareModels(const Model& original, Model listed, bool trueTypeFlag);

}  // namespace ppdtool
