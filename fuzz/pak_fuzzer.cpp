// The bytes are a whole PAK file. Each input is written to an in-memory
// file and every action of one build's command line runs on it through the
// real path (RunCommandLine -> ListPrinters / ShowPrinter -> renderer), with
// and without a printer name; the output goes to /dev/null.
//
// Besides what the sanitizers catch, a run fails when a command line ends
// with a result that a PAK file cannot produce.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/command_line.h"
#include "format/ascii.h"
#include "format/layout.h"
#include "format/pak_records.h"
#include "format/result.h"

#ifndef KESTREL_FUZZ_PROFILE_INDEX
#error "KESTREL_FUZZ_PROFILE_INDEX selects the build profile"
#endif

namespace {

const BuildProfile& Profile() { return *kAllProfiles[KESTREL_FUZZ_PROFILE_INDEX]; }

struct Fixture {
  int fd = -1;
  std::string path;  // /proc/self/fd/N: every open gets its own file position
  FILE* out = nullptr;
};

Fixture& Fix() {
  static Fixture f = [] {
    Fixture x;
    x.fd = memfd_create("pak", MFD_CLOEXEC);
    if (x.fd < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    x.path = "/proc/self/fd/" + std::to_string(x.fd);
    x.out = std::fopen("/dev/null", "w");
    if (x.out == nullptr) std::abort();
    return x;
  }();
  return f;
}

void WriteFile(const uint8_t* data, size_t size) {
  const int fd = Fix().fd;
  if (ftruncate(fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
}

// The name in directory record k, up to its NUL or the end of its field.
std::string RecordName(ByteSpan file, int64_t k) {
  PrinterEntry e{};
  ReadRecord(file, kPakHeaderSize + int64_t{kPrinterEntrySize} * k, &e);
  return std::string(PrinterName(e));
}

// A printer name the directory holds: that of its last record within the
// file, with the case of its letters swapped, so that the search reads the
// whole directory and compares without regard to case. `same` tells whether
// the search ends at the first record, which the runs without a name show.
std::string NameToFind(const uint8_t* data, size_t size, bool* same) {
  *same = false;
  const ByteSpan file{data, size};
  PakHeader header{};
  if (!ReadRecord(file, 0, &header)) return "x";
  const int16_t count = header.sNumOfPrinters;
  const int64_t records = static_cast<int64_t>((size - kPakHeaderSize) / kPrinterEntrySize);
  const int64_t k = (count < records ? count : records) - 1;
  if (k < 0) return "x";
  std::string name;
  for (char c : RecordName(file, k)) name += AsciiUpper(c) != c ? AsciiUpper(c) : AsciiLower(c);
  *same = AsciiFoldEqual(RecordName(file, 0), name);
  return name;
}

bool DefinedResult(ResultCode rc) {
  switch (rc) {
    case NO_ERROR:
    case ERROR_FILE_NOT_FOUND:     // printer not in the directory
    case ERROR_NOT_ENOUGH_MEMORY:  // block of 0 bytes, or no memory for it
    case ERROR_INVALID_DATA:       // signature
    case ERROR_SEEK:
    case ERROR_HANDLE_EOF:         // file ends inside the directory or the block
    case ERROR_NEGATIVE_SEEK:      // block offset of 2 GiB or more
      return true;
    default:
      return false;
  }
}

void Run(std::vector<std::string> args) {
  args.insert(args.begin(), {Profile().name, Fix().path});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const ResultCode rc = RunCommandLine(static_cast<int>(args.size()), argv.data(), Profile(), Fix().out);
  if (!DefinedResult(rc)) {
    std::fprintf(stderr, "%s: action %s ended with result %u\n", Profile().name,
                 args.size() > 2 ? args[2].c_str() : "(default)", rc);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(data, size);
  bool same = false;
  const std::string name = NameToFind(data, size, &same);
  Run({});
  Run({"l"});
  for (const char* action : {"V", "R", "P", "B", "D", "X"}) {
    Run({action});
    // When the search ends at the first record, a run with the name would
    // show the same block the same way; one such run is enough.
    if (!same || action[0] == 'X') Run({action, name});
  }
  Run({"-p", "\x01 no such printer"});  // a search through the whole directory
  std::fflush(Fix().out);
  return 0;
}
