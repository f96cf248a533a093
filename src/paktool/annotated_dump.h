// dump's table with the file's map beside it: after each row the fields and
// records that start in it (--annotate), and the bytes coloured by the kind
// of region that holds them (--color).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "paktool/colour.h"
#include "paktool/file_map.h"
#include "paktool/findings.h"
#include "paktool/pak_input.h"

// The colour of the bytes of a region of each kind (bytes that no region
// claims take that of the file), as an SGR sequence: distinct hues that read
// on a dark terminal as on a light one.
const char* ByteColour(RegionKind kind);

// The table of the size bytes of the file from start on, as dump's table
// (DumpPart) writes it, each row followed by the lines of the regions that
// start in it when annotate is set (in the default colour), and its bytes
// coloured when color is. The rows are written as they are read: the map is
// made a piece at a time (the header, a directory record, a printer's
// block) when the rows reach it and let go when they have passed it, so
// that the dump needs little more memory than the largest piece's map.
// findings: check's, of at least the header, the directory and the blocks
// the bytes meet; those of the file as a whole and of these blocks are
// written as lines at their offsets. False when the file could not be read
// (said on standard error).
bool DumpTableAnnotated(FILE* out, const PakInput& in, uint64_t start, uint64_t size,
                        const std::vector<Finding>& findings, bool annotate, bool color);
