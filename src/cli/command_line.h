#pragma once

#include <cstdio>

#include "devdata/layout.h"
#include "pak/result.h"

// Runs one command line (argv[0] is the program) and returns its result.
ResultCode RunCommandLine(int argc, char** argv, const BuildProfile& profile, FILE* out);

// The process exit status for a result: the result itself up to 255, else 255.
int ExitStatusFor(ResultCode result);
