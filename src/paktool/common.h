// What every paktool command shares: exit statuses and messages.
#pragma once

#include <string_view>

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

// "paktool: WHAT: REASON" on standard error. WHAT is a file name or a command.
void Message(std::string_view what, std::string_view reason);
// "paktool: REASON" on standard error.
void Message(std::string_view reason);

// The version line that --version prints on the program and every command.
void PrintVersion();
