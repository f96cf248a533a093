// What check reports, and what info and json show of it: one finding per
// place where a view would fall back or the container does not hold up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paktool/pak_input.h"

enum class Severity { Warning, Error };

struct Finding {
  Severity severity;
  std::string printer;   // empty for the header and the directory as a whole
  int32_t index = -1;    // the printer's place in the directory; -1 for the file as a whole
  uint64_t offset;       // absolute file offset of what is wrong
  std::string record;    // the record or field ("directory[2].ulDataSize", "UI block 3", ...)
  std::string found;     // what was found: code page 850, as the names of the file in it
  std::string fits;      // what would fit
  bool aboutName = false;  // the printer's name in the directory, not where its block lies or what it holds
  // The finding this one only follows from (an index into the same list),
  // or -1: a walk cut short makes every record that names what lies past
  // the cut a finding too, and these are summed up after their cause.
  int32_t cause = -1;
  // How many findings that follow from this one were summed into it and
  // left out of the list (see SumFollowing).
  uint32_t following = 0;
  uint32_t followingErrors = 0;  // of them, errors
};

// How much of what follows from a finding is kept: summed into it (its
// `following`), so that what is held follows the causes, not the count of
// records that a damaged count or a misplaced block makes look wrong; or
// every finding, each with its cause (check -v).
enum class Detail { Summed, Every };

// Every finding of the file, in file order of the printers.
std::vector<Finding> CheckPak(const PakInput& input, Detail detail = Detail::Summed);
// The findings of the header and the directory, and of the blocks of the
// printers whose entry in `blocks` is true (one per printer): a command
// that reads a few blocks of a large file checks only those.
std::vector<Finding> CheckPak(const PakInput& input, const std::vector<bool>& blocks, Detail detail = Detail::Summed);

// The two halves of CheckPak, for a command that reads each block once for
// its own work and checks it on the way. The findings of the header and the
// directory; *readable (one per printer) says whose block lies where a block
// may lie: inside the file, past the directory, over no other block in part.
// A block that does not is a finding of the directory and is not read.
std::vector<Finding> CheckDirectory(const PakInput& input, std::vector<bool>* readable);
// The findings of printer i's block (loaded by the caller; only for a
// readable one), appended to *out with their index, causes within *out.
void CheckPrinterBlock(const PakInput& input, size_t i, ByteSpan block, std::vector<Finding>* out,
                       Detail detail = Detail::Summed);
// The findings split by printer: [i] those of printer i, in their order,
// and one list more, the last, those of the file as a whole.
std::vector<std::vector<Finding>> ByPrinter(std::vector<Finding> findings, size_t printers);
// Drops every finding that follows from another, counting it in its
// cause's `following`.
void SumFollowing(std::vector<Finding>* findings);

// Whether any finding is an error (with warningsCount, any finding at all).
bool AnyDamage(const std::vector<Finding>& findings, bool warningsCount);

// The errors among the findings, those summed into others counted too.
size_t ErrorCount(const std::vector<Finding>& findings);

// How a reading command that wrote its whole output ends on a file with
// `errors` errors: with none kExitOk; else "paktool: FILE: damaged (N
// errors); 'paktool check' lists them" on standard error and kExitDamage.
int DamageVerdict(const std::string& path, size_t errors);

// The first error of printer `index` that speaks of its block (where the
// block lies or what it holds, not the printer's name); nullptr when the
// block is sound.
const Finding* FirstBlockError(const std::vector<Finding>& findings, size_t index);

// The checks of one block read with one layout. `base` is the block's offset
// in the file, so that findings carry absolute offsets; they are appended to
// *out when out is not null. The counts are what layout detection weighs.
struct BlockCheckCount {
  uint32_t checks = 0;       // things looked at
  uint32_t failed = 0;       // of them, found wrong
  std::string firstFailure;  // record and what was found, of the first
  // Signs that are no damage but that the right layout shows almost always:
  // strings that start right after a NUL, names that are not empty.
  uint32_t hints = 0;
  uint32_t hintsMissed = 0;
};
BlockCheckCount CheckBlock(ByteSpan block, Layout layout, uint64_t base, const std::string& printer,
                           std::vector<Finding>* out, Detail detail = Detail::Every);

// "error" or "warning".
const char* SeverityName(Severity severity);
