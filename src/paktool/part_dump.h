// dump's writing of a part of a file, in pieces, in any of its forms.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "paktool/pak_input.h"

// dump: the bytes of the file from start on, size bytes that the file holds,
// in the form of --format ("table", "hex" as action X writes it but with
// its last line ended, "raw"), read and written in
// pieces; false when the file could not be read (said on standard error).
bool DumpPart(FILE* out, const PakInput& in, uint64_t start, uint64_t size, const std::string& format);
