// json's document of one file, which the fuzz target writes too.
#pragma once

#include <cstddef>
#include <vector>

#include "paktool/pak_input.h"

// The version of the document's form, its "version" key: raised when a key
// goes or changes its meaning, so that a script can tell; a key added
// leaves it.
constexpr int kJsonVersion = 1;

// json: the file and the chosen printers (indices into in.printers) as one
// JSON document, on stdout; a printer whose block check finds damaged is
// its directory record and findings unless `force`. Returns the number of
// errors check finds in what it read: the header, the directory and the
// chosen printers.
size_t WriteJson(const PakInput& in, const std::vector<size_t>& chosen, bool force = false);
