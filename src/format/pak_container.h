// Reading the PAK container as the driver does: the file's opening, the
// header with its signature, and the printer directory's records.
#pragma once

#include <cstddef>
#include <cstdio>

#include "format/build_profile.h"
#include "format/host_file.h"
#include "format/pak_records.h"
#include "format/result.h"

struct HeaderRead {
  PakHeader header{};
  size_t got = 0;
};

// Opens the file as the driver does, printing the message for the three
// codes that have one.
ResultCode OpenPak(const char* path, HostFile* file, FILE* out);

ResultCode ReadHeader(HostFile* file, HeaderRead* h);

// All 52 bytes arrived and the signature matches the build's, its NUL included.
bool SignatureValid(const HeaderRead& h, const BuildProfile& profile);

// Reads the header and checks its signature: 13 after "Invalid PAK file
// signature!" when it is not the build's. With diagnose, a signature of the
// same family is named beside the expected one.
ResultCode ReadValidHeader(HostFile* file, const BuildProfile& profile, bool diagnose, HeaderRead* h, FILE* out);

// One directory record; 38 when the file ends inside it.
ResultCode ReadEntry(HostFile* file, PrinterEntry* e);

// Finds the printer's record: the first of the directory without a name,
// else the first whose name matches.
ResultCode FindEntry(HostFile* file, const PakHeader& header, const char* name, PrinterEntry* found, FILE* out);
