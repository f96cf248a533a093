// What the edits (add, replace, remove, rename, merge) share: their options,
// opening a PAK file for an edit, and writing the result.
//
// An edit keeps the file's generation: the layout comes from the signature
// (IBM DDPAK V1.2) or from what the blocks show (IBM DDPAK V1.0), and
// --layout overrides it. Every block the edit does not touch is copied byte
// for byte; the header and the directory are written anew by the one PAK
// writer, which works out the offsets. Printers keep their order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "format/layout.h"
#include "format/pak_writer.h"
#include "paktool/atomic_file.h"
#include "paktool/compile_ppds.h"
#include "paktool/pak_input.h"

struct EditSettings {
  std::string output;              // -o: write the result here instead of over the input; "-" standard output
  bool dryRun = false;             // -n: say what would change, write nothing
  bool force = false;              // --force: edit a file that check finds damaged
  std::optional<Layout> profile;   // --layout: the layout, over what the file shows
  CompileSettings compile;         // --lossy, -q: for the PPDs that add and replace compile
  double wait = kDefaultWaitSeconds;  // --wait: how long to wait for another edit's lock
  bool skipTaken = false;          // merge --skip-taken: keep the first printer of a name, skip the others
};

// The argument of --wait: a number of seconds, 0 or more. 0 with *seconds
// set, or the usage error.
int WaitOption(const char* command, const char* arg, double* seconds);

// Refuses, with kExitUsage, to write a PAK file to standard output when it
// is a terminal. kExitOk otherwise.
int StandardOutputTakesAPak(const char* command);

// Locks the file an edit writes, from before it is read to the rename:
// nothing to lock for a dry run or for standard output. kExitOk, or the
// status after the message.
int LockForEdit(const std::string& target, const EditSettings& settings, LockedTarget* lock);

// The options of an edit, parsed like every command's; `compiles` admits
// --lossy and -q, `merges` --skip-taken. Returns -1 with the operands at
// *first, or the status to end with.
int ParseEditOptions(int argc, char** argv, const char* help, bool compiles, EditSettings* settings, int* first,
                     bool merges = false);

// Opens a PAK file for an edit and decides its layout. Refuses, with its
// message and status, a file that cannot be read (kExitInput), one of no
// known generation and a V1.0 file whose layout cannot be told without
// --layout (kExitFormat), a --layout of another generation than the file
// (kExitUsage), and a file that check finds damaged, unless --force
// (kExitDamage).
int OpenForEdit(const std::string& path, const EditSettings& settings, PakInput* in);

// The printers of the file as they are: name, flags and the block's bytes,
// as the writer takes them. An edit changes this list and writes it; it has
// no printer struct of its own.
std::vector<PakImagePrinter> Untouched(const PakInput& in);

// Refuses, with its message, a name that the lookup could not tell apart
// from that of another printer than `except`.
int NameClash(const std::string& what, const std::string& name, const std::vector<PakImagePrinter>& printers,
              int except);

// Checks a name for the directory: 1 to 39 bytes (szPrinterName keeps its
// NUL) and no clash with another printer than `except`. Prints why not.
int CheckNewName(const std::string& what, const std::string& name, const std::vector<PakImagePrinter>& printers,
                 int except);

// Writes the result over the locked target (whole or not at all), or to
// standard output for "-", or with -n prints the changes, one a line, and
// the sizes instead. `changes` says what the edit did, one line each
// ("added \"NAME\" from PPD", ...).
int WriteEdited(const std::string& target, const LockedTarget& lock, const std::string& signature,
                const std::vector<PakImagePrinter>& printers, const EditSettings& settings,
                const std::vector<std::string>& changes);

// The file an edit writes: -o, else the input itself (not standard input);
// locked (LockForEdit) before the input is read.
int EditTarget(const char* command, const std::string& input, const EditSettings& settings, std::string* target,
               LockedTarget* lock);

// The closing line of an edit that compiling refused: "not changed" and
// what would help.
void NotChanged(const std::string& target, const CompileStop& stop, const char* nameHint);
