// What check reports, and what info and json show of it: one finding per
// place where a view would fall back or the container does not hold up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paktool/pak_input.h"

enum class Severity { Warning, Error };

struct Finding {
  Severity severity;
  std::string printer;   // empty for the header and the directory as a whole
  uint64_t offset;       // absolute file offset of what is wrong
  std::string record;    // the record or field ("directory[2].ulDataSize", "UI block 3", ...)
  std::string found;     // what was found
  std::string fits;      // what would fit
};

// Every finding of the file, in file order of the printers.
std::vector<Finding> CheckPak(const PakInput& input);
