// What the reading commands do with a file once it is open, apart from
// their command lines and the files they write.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "format/build_profile.h"
#include "paktool/findings.h"
#include "paktool/pak_input.h"

// check: one finding of the file at path, in one line.
void PrintFinding(FILE* out, const std::string& path, const Finding& f);

// info: the signature, layout and table of printers of one file, on stdout.
// Returns the number of errors check finds in the file.
size_t ShowInfo(const PakInput& in);

// json: the file and the chosen printers (indices into in.printers) as one
// JSON document, on stdout; a printer whose block check finds damaged is
// its directory record and findings unless `force`. Returns the number of
// errors check finds in what it read: the header, the directory and the
// chosen printers.
size_t WriteJson(const PakInput& in, const std::vector<size_t>& chosen, bool force = false);

// dump: the bytes of the file from start on, size bytes that the file holds,
// in the form of --format ("table", "hex", "raw"), read and written in
// pieces; false when the file could not be read (said on standard error).
bool DumpPart(FILE* out, const PakInput& in, uint64_t start, uint64_t size, const std::string& format);

// extract: the file name of each chosen printer, in the order given (the
// file's layout must be known).
std::vector<std::string> ExtractFileNames(const PakInput& in, const std::vector<const PakInputPrinter*>& chosen);
// The printers (indices into in.printers) that share a plain PC file name,
// ASCII case folded: one group per name, in the order of the directory.
// extract names their files by printer name instead (the file's layout must
// be known).
std::vector<std::vector<size_t>> SharedPcFileNames(const PakInput& in);
// The listing of action P for one block, as extract writes it.
std::string PpdListing(ByteSpan block, const BuildProfile& profile);
