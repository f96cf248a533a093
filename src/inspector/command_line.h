#pragma once

#include <cstdio>

#include "format/build_profile.h"
#include "format/result.h"

// Runs one command line (argv[0] is the program) and returns its result.
// As the only argument, --help (or -h, -?) prints the usage text and
// --version one line about the build; both return 0.
ResultCode RunCommandLine(int argc, char** argv, const BuildProfile& profile, FILE* out);

// The process exit status for a result: the result itself up to 255, else 255.
int ExitStatusFor(ResultCode result);
