// A printer's extracted PPD compiled back and compared with the printer, as
// paktool extract checks what it writes and paktool roundtrip --pak judges it.
// (paktool_compile: the check compiles, so it runs in paktool-ppd.)
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "paktool/pak_diff.h"
#include "paktool/pak_input.h"

struct CheckedPpd {
  std::string ppd;                    // the PPD as extract writes it
  std::vector<Difference> leftOut;    // what compiling it back gives otherwise, as diff names it
  bool compiled = false;              // false: the PPD did not compile back (error says why)
  std::string error;
};

// The PPD of printer `index` of `in` (whose layout is known; the block as
// the file holds it): ExtractPpd, with *PakField and *PakResolutions lines
// for what the first compile back did not give, compiled back once more
// (as compile --lossy does it, for the same layout) and compared by diff's
// comparison.
CheckedPpd ExtractChecked(const PakInput& in, size_t index);

// The differences between printer `index` of `in` and the PPD text compiled
// back; false, with *error, when it does not compile.
bool CompileBack(const PakInput& in, size_t index, const std::string& ppd, std::vector<Difference>* out,
                 std::string* error);
