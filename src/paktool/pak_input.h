// Opening a PAK file of any generation: the whole file in memory, its
// signature, the layout its blocks are read with (told by the signature, or
// detected for IBM DDPAK V1.0, or forced by --layout), and its directory.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_reader.h"
#include "format/layout.h"

// The bytes of a whole file, in memory of their own (mapped anonymous
// memory, in large pages where the host has them: a file of tens of
// megabytes then costs a few faults instead of one per 4 KiB page).
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  // Reads an open descriptor to its end. On failure returns false with
  // errno set.
  bool ReadAll(int fd);
  // A copy of bytes already in memory. On failure returns false with
  // errno set.
  bool Assign(const uint8_t* data, size_t size);

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t room_ = 0;  // the length of the mapping
};

struct PakInputPrinter {
  std::string name;       // szPrinterName up to its NUL (all 40 bytes without one)
  uint64_t entryOffset;   // of its directory record, from the start of the file
  uint32_t ulDataOffset;
  uint32_t ulDataSize;
  uint32_t ulFlags;
  ByteSpan block;         // the bytes of its block that the file holds (may be cut)
  // For an IBM DDPAK V1.0 file: the layout that alone reads this block
  // consistently (nullopt when the block cannot tell), and why.
  std::optional<Layout> detected;
  std::string evidence;
};

struct PakInput {
  std::string path;                // as given; "-" is standard input
  FileBytes bytes;                 // the whole file
  std::string signature;           // up to its NUL, at most 46 bytes
  int16_t sNumOfPrinters = 0;      // as stored (0 when the header is cut short)
  bool headerComplete = false;     // all 52 bytes of the header are there
  std::optional<Layout> layout;    // nullopt: a V1.0 file whose layout cannot be told
  bool layoutForced = false;       // given by --layout
  std::string layoutEvidence;      // one line for people: how the layout was decided
  std::vector<PakInputPrinter> printers;  // the directory records that the file holds whole

  ByteSpan FileSpan() const { return ByteSpan{bytes.data(), bytes.size()}; }
};

// Reads the file (path "-" reads standard input). On failure prints
// "paktool: FILE: reason" and returns kExitInput (cannot open or read) or
// kExitFormat (not a PAK file of a known generation); kExitOk otherwise.
int OpenPakInput(const char* path, std::optional<Layout> forced, PakInput* out);
// The same for a file already read: bytes become out->bytes, and path is
// only what messages and the listings show.
int PakInputFromBytes(const char* path, FileBytes bytes, std::optional<Layout> forced, PakInput* out);

// The layout named on the command line ("kestrel", "plover", "bittern").
std::optional<Layout> LayoutByName(const char* name);
// The printer of that name, its ASCII letters' case folded (the lookup of
// the inspectors: the first that matches); nullptr when there is none.
const PakInputPrinter* FindPrinter(const PakInput& input, std::string_view name);

// The printer that a name given on the command line finds: the name is
// taken in the locale's encoding, converted to code page 850 (the names'
// encoding in the file) and looked up with FindPrinter. When none is found
// says so, naming up to three of the file's nearest names, and returns null.
const PakInputPrinter* LookupPrinter(const PakInput& input, std::string_view typed);

// A printer name of the file, in double quotes, as messages show it (in the
// locale's encoding).
std::string QuotedName(std::string_view name);

// The name of a layout: that of the inspector that reads it.
const char* LayoutName(Layout layout);

// Which of the two IBM DDPAK V1.0 layouts reads one block consistently:
// each reads it and the checks of CheckBlock are counted; the layout whose
// reading holds up where the other's does not wins. nullopt when the block
// cannot tell. *evidence says why, in one line for people.
std::optional<Layout> DetectBlockLayout(ByteSpan block, std::string* evidence);
