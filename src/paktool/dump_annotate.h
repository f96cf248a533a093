// dump's table with the file's map beside it: after each row the fields and
// records that start in it (--annotate), and the bytes coloured by the kind
// of region that holds them (--color), as the page of paktool html colours
// them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "paktool/pak_input.h"

// --color=WHEN: "always", "never" or "auto" (a terminal, and NO_COLOR unset
// or empty). Returns false for another word.
bool ColorWanted(const std::string& when, FILE* out, bool* color);

// The table of the size bytes of the file from start on, as dump's table
// (DumpPart) writes it, each row followed by the lines of the regions that
// start in it when annotate is set, and coloured when color is. False when
// the file could not be read (said on standard error).
bool DumpTableAnnotated(FILE* out, const PakInput& in, uint64_t start, uint64_t size, bool annotate, bool color);
