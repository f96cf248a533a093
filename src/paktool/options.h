// The command-line conventions every paktool command keeps: getopt_long,
// --help on standard output, --version, an unknown option named in the
// error, "--" ending the options.
#pragma once

#include <functional>
#include <string>
#include <getopt.h>
#include <optional>
#include <vector>

#include "format/layout.h"

// Parses the options of a command (argv[0] is the command's name). `help`
// is the command's whole help text. Each option other than --help and
// --version goes to onOption with its argument; onOption returns 0 to go on
// or an exit status to stop with. Returns -1 when the operands start at
// *first, or the exit status the command ends with (0 after --help or
// --version, kExitUsage after a bad option).
int ParseOptions(int argc, char** argv, const char* shortOptions, std::vector<option> longOptions, const char* help,
                 const std::function<int(int, const char*)>& onOption, int* first);

// The argument of --layout: 0 with *layout set, or the usage error.
int LayoutOption(const char* command, const char* arg, std::optional<Layout>* layout);

// -l/--layout NAME, and --profile NAME, the name compile, roundtrip and the
// edits had for it; both give 'l'.
std::vector<option> LayoutOptions();

// ParseOptions for a command whose one option is -l/--layout NAME; argv[0]
// names the command.
int ParseLayoutOnly(int argc, char** argv, const char* help, std::optional<Layout>* layout, int* first);

// "paktool: COMMAND: REASON; try 'paktool COMMAND --help'", and kExitUsage.
int UsageError(const char* command, const std::string& reason);
