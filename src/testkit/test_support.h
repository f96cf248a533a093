// Running the deliverables and renderers from tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/layout.h"
#include "testkit/pak_builder.h"

namespace testkit {

// The build profile of a layout (src/profiles/*.def): the deliverable's name and
// the signature it accepts. Tests take both from here; only the version test
// spells them out, to pin the table itself.
const BuildProfile& ProfileOf(Layout layout);
// Path of the built deliverable of a profile.
const char* ProgramFor(Layout layout);
std::string ProgramName(Layout layout);  // the profile's name

struct RunResult {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status = -1;  // exit status
};

struct RunLimits {
  // Address space the program may use, in bytes; 0 leaves it as the test
  // runs. A sound program asks for no gigabytes a damaged file names, and
  // under a limit one that did would fail where it should not.
  uint64_t addressSpace = 0;
};

// Whether the tests run under AddressSanitizer (the sanitizer build), whose
// shadow memory needs more address space than a limit of a few hundred
// megabytes leaves: tests under such a limit are skipped there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Runs a program with arguments (no shell), standard input /dev/null, and
// collects its output.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, RunLimits limits = {});

// A file in a fresh temporary directory, removed with the object.
class TempFile {
 public:
  explicit TempFile(const Bytes& contents, const std::string& name = "test.pak");
  ~TempFile();
  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string path_;
};

// Everything that fn writes to the stream it is given.
std::string Capture(const std::function<void(FILE*)>& fn);

// Reads a file of the tests' data directory.
std::string ReadTestData(const std::string& name);

// A test name from a phrase: "0xFF then NUL" gives "0xFFThenNUL". Each word
// starts with a capital; everything but letters and digits is dropped.
std::string CaseName(std::string_view phrase);

// The lines every PPD of the tests begins with: the *PPD-Adobe line, the
// versions, the encoding and the names of the printer (name), with the PC
// file name TEST.PPD.
std::string PpdHead(const std::string& name, const std::string& encoding = "ISOLatin1");

// The text of a PPD that compiles without a loss or a note: PpdHead, one
// PageSize option, then the lines of extra.
std::string MinimalPpd(const std::string& extra, const std::string& name = "Test Printer");

}  // namespace testkit
