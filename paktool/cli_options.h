// Option parsing shared by the commands that write: getopt_long with its own
// messages turned off, so that an unknown option or a missing value is named
// in paktool's own words.
#pragma once

#include <getopt.h>

// The next option of a command's arguments (argv[0] is the command name).
// Returns -1 at the end of the options and '?' after printing
// "paktool: COMMAND: unknown option 'X'" or "... option 'X' needs a value".
// `shortopts` must start with ':'.
int NextOption(int argc, char** argv, const char* shortopts, const option* longopts);

// Starts parsing a command's arguments afresh.
void ResetOptions();

// "paktool: COMMAND: REASON; try 'paktool COMMAND --help'", and kExitUsage.
int UsageError(const char* command, const char* reason);
