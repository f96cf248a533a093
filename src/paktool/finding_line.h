// check's line of one finding, which the fuzz target prints too.
#pragma once

#include <cstdio>
#include <string>

#include "paktool/findings.h"

// check: one finding of the file at path, in one line; with color its
// severity word in colour (colour.h).
void PrintFinding(FILE* out, const std::string& path, const Finding& f, bool color = false);
