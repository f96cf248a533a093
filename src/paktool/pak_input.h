// Opening a PAK file of any generation: its signature, its directory, the
// layout its blocks are read with (told by the signature, or detected for
// IBM DDPAK V1.0, or forced by --layout), and each block read when it is
// needed. Only the header and the directory are read at once; a block is
// read by positioned reads into memory of its own and let go when its user
// is done, so that memory follows the block, not the file.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_reader.h"
#include "format/layout.h"

// The bytes of a whole file (standard input that is not a regular file,
// bytes handed over as such), in memory of their own (mapped anonymous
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
  // Room for size bytes, to be filled through the pointer it returns;
  // nullptr with errno set on failure.
  uint8_t* Allocate(size_t size);

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t room_ = 0;  // the length of the mapping
};

// Where the bytes of a PAK file are read from: an open regular file, read
// at positions (its size is the one it had when it was opened), or bytes in
// memory. A read that finds the file shorter than it was is a failure: the
// first failure is kept, said once on standard error, and every read after
// it fails too.
class PakSource {
 public:
  // A regular file open on fd whose bytes start at `base` (the position
  // standard input stood at); fd is closed at the end when `owned`.
  PakSource(std::string path, int fd, bool owned, uint64_t base, uint64_t size);
  PakSource(std::string path, FileBytes bytes);
  PakSource(const PakSource&) = delete;
  PakSource& operator=(const PakSource&) = delete;
  ~PakSource();

  uint64_t size() const { return size_; }
  // The bytes from pos on when the source is memory; nullptr for a file.
  const uint8_t* Memory(uint64_t pos) const { return fd_ < 0 ? bytes_.data() + pos : nullptr; }
  // Reads n bytes at pos (pos + n at most size()) into dest; false when the
  // file could not be read or ended before them (the failure is kept).
  bool Read(uint64_t pos, size_t n, uint8_t* dest) const;
  // The descriptor and the file position of byte 0, for copies in the
  // kernel; -1 for memory.
  int fd() const { return fd_; }
  uint64_t base() const { return base_; }
  // Whether a read has failed.
  bool Failed() const;
  // Keeps a failure found while copying from the source and says it once.
  void Fail(const std::string& reason) const;

 private:
  std::string path_;
  int fd_ = -1;
  bool owned_ = false;
  uint64_t base_ = 0;
  uint64_t size_ = 0;
  FileBytes bytes_;
  mutable std::mutex mutex_;
  mutable bool failed_ = false;
};

// A directory record as the file holds it, with where it stands and how much
// of its block the file holds. It is no PakImagePrinter: it says what a
// possibly damaged file stores, for check and the reading commands, and its
// block is not read until a command asks for it (LoadBlock); Untouched in
// paktool/pak_edit.h makes the writer's printers of these.
struct PakInputPrinter {
  std::string name;       // szPrinterName up to its NUL (all 40 bytes without one)
  uint64_t entryOffset;   // of its directory record, from the start of the file
  uint32_t ulDataOffset;
  uint32_t ulDataSize;
  uint32_t ulFlags;
  uint64_t heldSize;      // the bytes of its block that the file holds (fewer than ulDataSize when cut)
  // For an IBM DDPAK V1.0 file: the layout that alone reads this block
  // consistently (nullopt when the block cannot tell), and why.
  std::optional<Layout> detected;
  std::string evidence;
};

struct PakInput {
  std::string path;                // as given; "-" is standard input
  std::unique_ptr<PakSource> source;  // where its bytes are read from
  uint64_t fileSize = 0;           // its size in bytes when it was opened
  std::string signature;           // up to its NUL, at most 46 bytes
  int16_t sNumOfPrinters = 0;      // as stored (0 when the header is cut short)
  bool headerComplete = false;     // all 52 bytes of the header are there
  std::optional<Layout> layout;    // nullopt: a V1.0 file whose layout cannot be told
  bool layoutForced = false;       // given by --layout
  std::string layoutEvidence;      // one line for people: how the layout was decided
  std::vector<PakInputPrinter> printers;  // the directory records that the file holds whole
  // Records that the count names past the start of the first block: the
  // blocks' bytes, not records (a damaged sNumOfPrinters), left out of
  // printers. 0 when the directory ends before the blocks.
  uint64_t phantomRecords = 0;

  // Whether a read of the file failed (it was said on standard error): the
  // command ends with kExitInput.
  bool ReadFailed() const { return source != nullptr && source->Failed(); }
};

// One printer's block as the file holds it (cut where the file ends), in
// memory of its own (or in the source's memory) for as long as it is held.
struct PakBlock {
  ByteSpan bytes;  // empty when it could not be read
  bool ok = false; // false: the file could not be read (said on standard error)
  // Its memory: a large block in a mapping of its own, which goes back to
  // the system when the block is let go.
  std::unique_ptr<uint8_t[]> small;
  FileBytes large;
};
PakBlock LoadBlock(const PakInput& in, const PakInputPrinter& p);

// Opens the file (path "-" is standard input: a regular file is read at
// positions like any other, anything else read whole) and reads its
// header, its directory and, to tell the layout of an IBM DDPAK V1.0 file,
// its blocks one by one. On failure prints "paktool: FILE: reason" and
// returns kExitInput (cannot open or read) or kExitFormat (not a PAK file
// of a known generation); kExitOk otherwise.
int OpenPakInput(const char* path, std::optional<Layout> forced, PakInput* out);
// The same, reading the header and the directory only: the layout is not
// decided (nullopt, with no evidence) and no block is read, for what needs
// the names alone.
int OpenPakDirectory(const char* path, PakInput* out);
// The same as OpenPakInput for a file already read, or for an open regular
// file (fd, which becomes the input's and is closed with it); path is only
// what messages and the listings show.
int PakInputFromBytes(const char* path, FileBytes bytes, std::optional<Layout> forced, PakInput* out);
int PakInputFromDescriptor(const char* path, int fd, std::optional<Layout> forced, PakInput* out);

// The layout named on the command line ("kestrel", "plover", "bittern").
std::optional<Layout> LayoutByName(const char* name);
// The printer of that name, its ASCII letters' case folded (the lookup of
// the inspectors: the first that matches); nullptr when there is none.
const PakInputPrinter* FindPrinter(const PakInput& input, std::string_view name);

// A printer operand of the form "#N" (N in decimal digits): the printer's
// index in the directory, counted from 0 as info's # column and json's
// "index" give it, so that a printer is reached from any locale and whatever
// its name holds. The form is never looked up as a name, and paktool gives
// no printer a name of this form. *index is set.
bool PrinterIndexForm(std::string_view typed, uint64_t* index);

// The printer that an operand on the command line finds: "#N" the printer
// at that index; else a name, taken in the locale's encoding, converted to
// code page 850 (the names' encoding in the file) and looked up with
// FindPrinter. When none is found says so (for a name, naming up to three
// of the file's nearest names) and returns null.
const PakInputPrinter* LookupPrinter(const PakInput& input, std::string_view typed);

// A printer name of the file as messages and check show it: in the locale's
// encoding (a character it lacks as '?'), in double quotes, with '"' and
// '\\' after a backslash and control characters and '<' as <XX>; what the
// quotes hold is the name to type (in the C locale a name outside ASCII is
// reached by its index).
std::string QuotedName(std::string_view name);
// The same for a text already in the locale's encoding (an operand typed).
std::string QuotedLocaleText(std::string_view text);
// The same quoting in code page 850, the upper half kept as it is: a name in
// the text of a finding, which check shows in the locale's encoding and json
// in UTF-8, as every text of the file.
std::string QuotedCp850(std::string_view name);

// The name of a layout: that of the inspector that reads it.
const char* LayoutName(Layout layout);

// For an IBM DDPAK V1.0 file whose layout --layout gave: the other layout of
// the generation when every block that tells reads as that one (and one at
// least tells), which is what the file is read as without --layout; nullopt
// otherwise. A command whose check finds errors in the reading given says
// so (WrongLayoutMessage) rather than calling the file damaged: --force is
// no answer to it, and an edit never writes a block of one layout into a
// file of the other.
std::optional<Layout> ReadsAsOther(const PakInput& in);
// "reads as bittern, not as the plover given; without --layout it is read
// as bittern", said of the file.
void WrongLayoutMessage(const PakInput& in, Layout readsAs);

// Which of the two IBM DDPAK V1.0 layouts reads one block consistently:
// each reads it and the checks of CheckBlock are counted; the layout whose
// reading holds up where the other's does not wins. nullopt when the block
// cannot tell. *evidence says why, in one line for people.
std::optional<Layout> DetectBlockLayout(ByteSpan block, std::string* evidence);
