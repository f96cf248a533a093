// The host file layer that stands in for the driver's DosOpen, DosRead,
// DosSetFilePtr and DosClose. It opens an existing file read-only (never
// creating one), reports the count actually read and the position a seek
// reached, and maps host errors to OS/2 codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/result.h"

// The read-ahead's size, and the most that DosReadPiece hands out at once.
constexpr size_t kReadAheadSize = 131072;

struct HostFile {
  int fd = -1;
  // Read-ahead for the small sequential reads of the directory; large reads
  // pass through it too (see DosRead).
  uint8_t buffer[kReadAheadSize];
  size_t bufferPos = 0;
  size_t bufferEnd = 0;
};

ResultCode DosOpen(const char* path, HostFile* file);
// Reads up to n bytes; *got receives the count read (less than n at the end of the file).
ResultCode DosRead(HostFile* file, void* dest, size_t n, size_t* got);
// The next bytes of the file, up to n, where they lie in the read-ahead
// (refilled by one read when it is empty): *piece points to them until the
// next call, *got is their count, 0 at the end of the file.
ResultCode DosReadPiece(HostFile* file, size_t n, const uint8_t** piece, size_t* got);
// Moves to pos from the start of the file; *newPos receives the position reached.
ResultCode DosSetFilePtr(HostFile* file, int64_t pos, int64_t* newPos);
// The current length of a regular file in bytes; fails for anything else.
ResultCode DosQueryFileSize(HostFile* file, int64_t* size);
void DosClose(HostFile* file);
