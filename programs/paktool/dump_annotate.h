// dump's table with the file's map beside it: after each row the fields and
// records that start in it (--annotate), and the bytes coloured by the kind
// of region that holds them (--color), as the page of paktool html colours
// them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "format/byte_reader.h"
#include "paktool/pak_input.h"

// --color=WHEN: "always", "never" or "auto" (a terminal, and NO_COLOR unset
// or empty). Returns false for another word.
bool ColorWanted(const std::string& when, FILE* out, bool* color);

// The table of bytes (file offsets from start on), as DumpTable writes it,
// each row followed by the lines of the regions that start in it when
// annotate is set, and coloured when color is.
void DumpTableAnnotated(FILE* out, const PakInput& in, ByteSpan bytes, uint64_t start, bool annotate, bool color);
