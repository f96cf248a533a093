// Standard output as the programs use it. Every write to it is checked: the
// first one that fails keeps its error, nothing more is written after it,
// and the run ends with that error on standard error and as its result.
#pragma once

#include <cstddef>
#include <cstdio>

#include "format/result.h"

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later can become one of them (a PAK file opened
// as descriptor 1 would receive the program's output). Standard output and
// standard error get it for reading only, so that a write to a closed
// standard output fails as it would have failed without it.
void OpenStandardDescriptors();

// A stream over the descriptor whose writes are checked as above. Null
// when the stream cannot be made; the caller then writes to stdout.
FILE* OpenCheckedOutput(int fd);

// The descriptor behind a stream made by OpenCheckedOutput, for copies that
// go past the stream (flush it first); -1 for every other stream.
int CheckedOutputDescriptor(FILE* out);

// Writes all n bytes to the descriptor of a checked stream, past its buffer,
// or to any other stream through it. False once a write has failed.
bool WriteOutput(FILE* out, const void* data, size_t n);

// Keeps the error of a write to the checked stream's descriptor that was
// made past it (by a kernel copy); its later writes write nothing.
void NoteOutputError(FILE* out, int err);

// Whether a write to the stream has failed.
bool OutputFailed(FILE* out);

// The result for a failed write with errno err: 112 for a full device, 109
// for a reader that has gone away, 29 for any other failure.
ResultCode WriteErrorResult(int err);

// Flushes and closes the stream; the error of the first write that failed,
// or 0 when all of the output was written.
int CloseOutput(FILE* out);

// Flushes and closes the stream and returns the exit status: status when
// all of the output was written, else, after "<program>: write error:
// <reason>\n" on standard error, the status for the write's result.
int FinishOutput(FILE* out, const char* program, int status);
