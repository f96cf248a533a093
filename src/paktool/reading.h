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
void ShowInfo(const PakInput& in);

// json: the file and the chosen printers (indices into in.printers) as one
// JSON document, on stdout.
void WriteJson(const PakInput& in, const std::vector<size_t>& chosen);

// extract: the file name of each chosen printer, in the order given (the
// file's layout must be known).
std::vector<std::string> ExtractFileNames(const PakInput& in, const std::vector<const PakInputPrinter*>& chosen);
// The listing of action P for one block, as extract writes it.
std::string PpdListing(const PakInputPrinter& p, const BuildProfile& profile);
