// The names of extract's files, and the listing it writes into them, which
// info and the fuzz target use too.
#pragma once

#include <string>
#include <vector>

#include "format/build_profile.h"
#include "format/unpack.h"
#include "paktool/pak_input.h"

// extract: the file name of each chosen printer, in the order given (the
// file's layout must be known).
std::vector<std::string> ExtractFileNames(const PakInput& in, const std::vector<const PakInputPrinter*>& chosen);
// The printers (indices into in.printers) that share a plain PC file name,
// ASCII case folded: one group per name, in the order of the directory.
// extract names their files by printer name instead (the file's layout must
// be known).
std::vector<std::vector<size_t>> SharedPcFileNames(const PakInput& in);
// The same of the names already read: PlainPcFileName of each printer's block.
std::vector<std::vector<size_t>> SharedPcFileNames(const std::vector<std::string>& plainPcFileNames);
// A block's PC file name where it is a plain file name (which extract takes
// as the file's name), else "".
std::string PlainPcFileName(const UnpackedDescriptor& ud);
// The listing of action P for one block, as extract writes it.
std::string PpdListing(ByteSpan block, const BuildProfile& profile);
