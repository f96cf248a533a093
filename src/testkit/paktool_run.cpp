/*
 * Helpers for tests that run the programs on files and check the results: starting a program, a
 * scratch directory, and whole-file reading and writing that throws on failure. Directory takes
 * names, sizes and flags out of a PAK's bytes, and ExpectedListing turns such a list into listing
 * text, working out the offsets itself from the sizes.
 */
#include "testkit/paktool_run.h"

#include "testkit/paktool_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace paktoolkit {

RunResult Paktool(const std::vector<std::string>& args) { return RunPaktool(args); }

RunResult Inspect(Layout layout, const std::string& file, const std::string& action, const std::string& printer) {
  std::vector<std::string> args = {file, action};
  if (!printer.empty()) args.push_back(printer);
  return testkit::RunProgram(testkit::ProgramFor(layout), args);
}

TempDir::TempDir() {
  // A writable array, since mkdtemp replaces the X's in place with the name it made.
  char tmpl[] = "/tmp/paktool-test-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Without owner permissions on the directory its entries could not be removed. The error_code
  // overloads keep file system errors from being thrown out of the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
  // Directory iteration has no specified order, so sorting lets tests compare against a fixed
  // list.
  std::sort(out.begin(), out.end());
  return out;
}

Bytes ReadBytes(const std::string& path) {
  // In one read: byte by byte, a file of megabytes costs seconds in the
  // sanitizers' build.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) throw std::runtime_error("cannot read " + path);
  // The file was opened at its end, so the position is its size.
  Bytes bytes(static_cast<size_t>(f.tellg()));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A read that comes up short sets the fail state, so partial contents are never returned.
  if (!f) throw std::runtime_error("cannot read " + path);
  return bytes;
}

std::string ReadText(const std::string& path) { return ReadFile(path); }

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, Bytes(text.begin(), text.end())); }

std::string Example(const std::string& name) { return std::string(KESTREL_EXAMPLES_DIR) + "/" + name; }

std::string ExpectedListing(const std::string& signature, const std::vector<Listed>& printers) {
  std::string out = signature + "\n==============\n" + std::to_string(printers.size()) + " printers defined:\n";
  // Data is taken to start right after the 52-byte header and the 56-byte entries, without gaps.
  // With two printers the first lies at 52 + 112 = 164 (0xA4); if it has 100 bytes, the second
  // lies at 264 (0x108).
  uint32_t at = static_cast<uint32_t>(52 + 56 * printers.size());
  for (const Listed& p : printers) {
    char line[160];
    std::snprintf(line, sizeof line, " - %s (offset 0x%X, %u bytes, flags=0x%X)\n", p.name.c_str(), at, p.size,
                  p.flags);
    out += line;
    at += p.size;
  }
  return out;
}

// The bytes must cover the header and every entry the count announces, as nothing here checks the
// length. The count is signed, so FF FF reads as -1 and gives an empty list.
std::vector<Listed> Directory(const Bytes& pak) {
  auto u32 = [&](size_t at) {
    // Widened before shifting, because a top byte of 0x80 or more would not fit a signed int.
    return static_cast<uint32_t>(pak[at]) | static_cast<uint32_t>(pak[at + 1]) << 8 |
           static_cast<uint32_t>(pak[at + 2]) << 16 | static_cast<uint32_t>(pak[at + 3]) << 24;
  };
  const int count = static_cast<int16_t>(pak[46] | pak[47] << 8);
  std::vector<Listed> out;
  for (int i = 0; i < count; ++i) {
    const size_t at = 52 + 56 * static_cast<size_t>(i);
    const char* name = reinterpret_cast<const char*>(pak.data() + at);
    // A name that fills all 40 bytes has no NUL, hence the bounded length.
    out.push_back(Listed{std::string(name, strnlen(name, 40)), u32(at + 44), u32(at + 48)});
  }
  return out;
}

const char* ProfileName(Layout layout) { return kAllProfiles[static_cast<int>(layout)]->name; }

}  // namespace paktoolkit
