// info's listing of one file, which the fuzz target writes too.
#pragma once

#include <cstddef>

#include "paktool/pak_input.h"

// info: the signature, layout and table of printers of one file, on stdout.
// Returns the number of errors check finds in the file.
size_t ShowInfo(const PakInput& in);
