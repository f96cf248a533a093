// What every paktool command shares: exit statuses and messages.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Exit statuses, in the manner of cupstestppd and ppdc.
enum ExitStatus : int {
  kExitOk = 0,        // done; nothing found
  kExitUsage = 1,     // bad arguments
  kExitInput = 2,     // an input could not be opened or read
  kExitFormat = 3,    // an input is not a PPD, or not a PAK file of a known generation
  kExitDamage = 4,    // check: damage found
  kExitRefused = 4,   // compile and edits: something the format cannot hold was refused
  kExitOutput = 5,    // the output could not be written
};

// Standard output: every command writes it through this stream alone. The
// program makes it the checked stream of host_output.h (a failed write is
// kept and ends the run with status 5); until then it is stdout.
FILE* Output();
void SetOutput(FILE* out);

// "paktool: WHAT: REASON" on standard error. WHAT is a file name or a command.
void Message(std::string_view what, std::string_view reason);
// "paktool: REASON" on standard error.
void Message(std::string_view reason);

// The version line that --version prints on the program and every command.
void PrintVersion();

// The edit distance of two texts, ASCII letters' case folded.
size_t EditDistance(std::string_view a, std::string_view b);

// The names nearest to one mistyped (a command): those at the least
// distance, when it is small for the name's length, or that start with it.
std::vector<std::string> NearestCommands(std::string_view typed, const std::vector<std::string>& names);

// The `most` names nearest to `typed`, nearest first (ties in their order).
std::vector<std::string> NearestNames(std::string_view typed, const std::vector<std::string>& names, size_t most);
