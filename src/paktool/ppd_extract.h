// The PPD that paktool extract writes for a printer: the listing of action P
// where it gives the block back, and beside it what compiling needs to give
// the same block again (ppd/ppd_names.h): the printer's name in the
// directory and its model and product texts by the keywords that fill them,
// the groups of the UI blocks, and the *Pak keywords for what no standard
// keyword carries. extract checks each PPD by compiling it back
// (ExtractChecked, in paktool-ppd) and names what still comes back otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/build_profile.h"
#include "format/byte_reader.h"

// The PPD of one block; `name` is the printer's name in the directory (in
// code page 850, as the PPD declares its texts). `more` are lines for the
// features part (*PakField and *PakResolutions, which ExtractChecked adds
// where the block needs them), each with its newline.
std::string ExtractPpd(ByteSpan block, const BuildProfile& profile, std::string_view name,
                       const std::vector<std::string>& more = {});

// The line `*KEYWORD QUALIFIER: "VALUE"` (no qualifier: `*KEYWORD: "VALUE"`)
// with its newline.
std::string PakLine(std::string_view keyword, std::string_view qualifier, std::string_view value);
