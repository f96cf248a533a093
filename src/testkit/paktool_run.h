// What the tests of the writing commands share beside paktool_test_support.h:
// the inspectors run on a file, scratch folders, files read and written, and
// the directory listing expected from the container's rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/layout.h"
#include "testkit/pak_builder.h"
#include "testkit/test_support.h"

namespace paktoolkit {

using testkit::Bytes;
using testkit::RunResult;

RunResult Paktool(const std::vector<std::string>& args);
// The inspector of a layout on a file: `kestrel FILE ACTION [PRINTER]`.
RunResult Inspect(Layout layout, const std::string& file, const std::string& action, const std::string& printer = {});

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

Bytes ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
void WriteText(const std::string& path, const std::string& text);

// A PPD of the project's examples ("fieldfare-lx2100.ppd").
std::string Example(const std::string& name);

// One directory record as the inspectors list it.
struct Listed {
  std::string name;
  uint32_t size;
  uint32_t flags = 0;
};
// The text `L` prints for a file of these records laid out as the PAK writer
// lays them out: directory after the header, blocks in order after it.
std::string ExpectedListing(const std::string& signature, const std::vector<Listed>& printers);

// The block sizes of a PAK file's directory, in order (read from the file).
std::vector<Listed> Directory(const Bytes& pak);

const char* ProfileName(Layout layout);

}  // namespace paktoolkit
