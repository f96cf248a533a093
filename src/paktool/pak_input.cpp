#include "paktool/pak_input.h"

#include "paktool/cp850.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "format/ascii.h"
#include "format/pak_records.h"
#include "paktool/common.h"
#include "paktool/findings.h"
#include "paktool/parallel.h"

namespace {

// The signature of a known generation that the file starts with, its NUL
// included; nullptr for any other start.
const BuildProfile* KnownSignature(ByteSpan head) {
  for (const BuildProfile* p : kAllProfiles) {
    const size_t n = std::strlen(p->szSignature) + 1;
    if (head.size >= n && std::memcmp(head.data, p->szSignature, n) == 0) return p;
  }
  return nullptr;
}

std::string Describe(Layout layout, const BlockCheckCount& c) {
  std::string s = std::string(LayoutName(layout)) + ": ";
  if (c.failed == 0)
    s += std::to_string(c.checks) + " checks hold";
  else
    s += std::to_string(c.failed) + " of " + std::to_string(c.checks) + " checks fail (" + c.firstFailure + ")";
  return s + ", " + std::to_string(c.hints - c.hintsMissed) + " of " + std::to_string(c.hints) + " texts look right";
}

// Each block's layout, the blocks read one at a time on each core.
void DetectBlockLayouts(PakInput* in) {
  ParallelFor(in->printers.size(), [&](size_t i) {
    PakInputPrinter& p = in->printers[i];
    const PakBlock block = LoadBlock(*in, p);
    if (block.ok) p.detected = DetectBlockLayout(block.bytes, &p.evidence);
  });
}

// The V1.0 file as a whole: the layout its blocks read consistently with.
void DetectFileLayout(PakInput* in) {
  size_t plover = 0, bittern = 0, undecided = 0;
  DetectBlockLayouts(in);
  for (const PakInputPrinter& p : in->printers) {
    if (!p.detected)
      ++undecided;
    else if (*p.detected == Layout::Plover)
      ++plover;
    else
      ++bittern;
  }
  const std::string counts = std::to_string(plover) + " of " + std::to_string(in->printers.size()) +
                             " blocks read consistently only as plover, " + std::to_string(bittern) +
                             " only as bittern, " + std::to_string(undecided) + " cannot tell";
  if (plover > bittern)
    in->layout = Layout::Plover;
  else if (bittern > plover)
    in->layout = Layout::Bittern;
  else
    in->layout.reset();
  in->layoutEvidence = (in->layout ? std::string("detected: ") : std::string("cannot tell: ")) + counts;
}

}  // namespace

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(room_, other.room_);
  return *this;
}

FileBytes::~FileBytes() {
  if (data_ != nullptr) munmap(data_, room_);
}

bool FileBytes::ReadAll(int fd) {
  // Room for the whole of a regular file and one byte more, so that its end
  // is seen without growing; room that grows for anything else.
  struct stat st {};
  size_t want = size_t{1} << 16;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    want = std::max(want, static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    if (size_ == room_) {
      const size_t room = std::max(want, 2 * room_);
      void* p = data_ == nullptr ? mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                 : mremap(data_, room_, room, MREMAP_MAYMOVE);
      if (p == MAP_FAILED) return false;
      madvise(p, room, MADV_HUGEPAGE);  // a hint: without large pages it changes nothing
      data_ = static_cast<uint8_t*>(p);
      room_ = room;
    }
    const ssize_t got = read(fd, data_ + size_, std::min<size_t>(room_ - size_, size_t{1} << 30));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    size_ += static_cast<size_t>(got);
  }
}

bool FileBytes::Assign(const uint8_t* data, size_t size) {
  uint8_t* p = Allocate(size);
  if (p == nullptr) return false;
  if (size != 0) std::memcpy(p, data, size);
  return true;
}

uint8_t* FileBytes::Allocate(size_t size) {
  // Memory even for no bytes, as ReadAll leaves it: data() is never null.
  *this = FileBytes();
  const size_t room = std::max<size_t>(size, 1);
  void* p = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  room_ = room;
  return data_;
}

PakSource::PakSource(std::string path, int fd, bool owned, uint64_t base, uint64_t size)
    : path_(std::move(path)), fd_(fd), owned_(owned), base_(base), size_(size) {}

PakSource::PakSource(std::string path, FileBytes bytes)
    : path_(std::move(path)), size_(bytes.size()), bytes_(std::move(bytes)) {}

PakSource::~PakSource() {
  if (owned_ && fd_ >= 0) close(fd_);
}

bool PakSource::Failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void PakSource::Fail(const std::string& reason) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return;
  failed_ = true;
  Message(path_, reason);
}

bool PakSource::Read(uint64_t pos, size_t n, uint8_t* dest) const {
  if (Failed()) return false;
  if (fd_ < 0) {
    if (n != 0) std::memcpy(dest, bytes_.data() + pos, n);
    return true;
  }
  while (n != 0) {
    const ssize_t got = pread(fd_, dest, std::min<size_t>(n, size_t{1} << 30), static_cast<off_t>(base_ + pos));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Fail(std::strerror(errno));
      return false;
    }
    if (got == 0) {
      struct stat st {};
      const uint64_t now = fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : base_ + pos;
      Fail("the file shrank while it was read: it had " + std::to_string(base_ + size_) + " bytes, now " +
           std::to_string(now));
      return false;
    }
    dest += got;
    pos += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

PakBlock LoadBlock(const PakInput& in, const PakInputPrinter& p) {
  PakBlock b;
  const size_t n = static_cast<size_t>(p.heldSize);
  b.ok = !in.source->Failed();
  if (n == 0 || !b.ok) return b;
  if (const uint8_t* memory = in.source->Memory(p.ulDataOffset); memory != nullptr) {
    b.bytes = ByteSpan{memory, n};
    return b;
  }
  b.ok = false;
  // A small block from the heap; a large one in a mapping of its own, so
  // that the heap keeps none of it once it is let go.
  constexpr size_t kLargeBlock = size_t{1} << 17;
  if (n < kLargeBlock) b.small.reset(new (std::nothrow) uint8_t[n]);
  uint8_t* const memory = n < kLargeBlock ? b.small.get() : b.large.Allocate(n);
  if (memory == nullptr) {
    in.source->Fail("a block of " + std::to_string(n) + " bytes: " + std::strerror(ENOMEM));
    return b;
  }
  if (!in.source->Read(p.ulDataOffset, n, memory)) return PakBlock{};
  b.bytes = ByteSpan{memory, n};
  b.ok = true;
  return b;
}

std::string QuotedLocaleText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F || c == '<') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string QuotedName(std::string_view name) { return QuotedLocaleText(Cp850ToLocale(name)); }

// Every byte of the upper half is a printable character in code page 850.
std::string QuotedCp850(std::string_view name) { return QuotedLocaleText(name); }

bool PrinterIndexForm(std::string_view typed, uint64_t* index) {
  if (typed.size() < 2 || typed[0] != '#') return false;
  uint64_t n = 0;
  for (const char c : typed.substr(1)) {
    if (c < '0' || c > '9') return false;
    n = n > UINT64_MAX / 10 - 1 ? UINT64_MAX : n * 10 + static_cast<uint64_t>(c - '0');  // past any directory
  }
  *index = n;
  return true;
}

namespace {

const PakInputPrinter* LookupIndex(const PakInput& input, std::string_view typed, uint64_t index) {
  if (index < input.printers.size()) return &input.printers[index];
  const size_t n = input.printers.size();
  Message(input.path, "has no printer " + std::string(typed) + " (its directory holds " + std::to_string(n) +
                          " printer" + (n == 1 ? "" : "s") +
                          (n == 0 ? std::string() : ", #0 to #" + std::to_string(n - 1)) + ")");
  return nullptr;
}

}  // namespace

const PakInputPrinter* LookupPrinter(const PakInput& input, std::string_view typed) {
  if (uint64_t index = 0; PrinterIndexForm(typed, &index)) return LookupIndex(input, typed, index);
  const std::string shown = QuotedLocaleText(typed);
  std::string name;
  if (!LocaleToCp850(typed, &name)) {
    Message(input.path, "has no printer named " + shown +
                            ": the name is not in the locale's encoding or holds a character that code page 850 lacks");
    return nullptr;
  }
  if (const PakInputPrinter* p = FindPrinter(input, name)) return p;
  std::vector<std::string> names;
  for (const PakInputPrinter& p : input.printers) names.push_back(p.name);
  const std::vector<std::string> near = NearestNames(name, names, 3);
  std::string hint;
  for (size_t i = 0; i < near.size(); ++i)
    hint += (i == 0 ? "; did you mean " : i + 1 == near.size() ? " or " : ", ") + QuotedName(near[i]);
  Message(input.path, "has no printer named " + shown + hint + (near.empty() ? "" : "?"));
  return nullptr;
}

const PakInputPrinter* FindPrinter(const PakInput& input, std::string_view name) {
  for (const PakInputPrinter& p : input.printers)
    if (AsciiFoldEqual(p.name, name)) return &p;
  return nullptr;
}

const char* LayoutName(Layout layout) { return kAllProfiles[static_cast<int>(layout)]->name; }

std::optional<Layout> LayoutByName(const char* name) {
  for (const BuildProfile* p : kAllProfiles)
    if (std::strcmp(name, p->name) == 0) return p->layout;
  return std::nullopt;
}

std::optional<Layout> ReadsAsOther(const PakInput& in) {
  if (!in.layoutForced || !in.layout || *in.layout == Layout::Kestrel) return std::nullopt;
  const Layout other = *in.layout == Layout::Plover ? Layout::Bittern : Layout::Plover;
  size_t told = 0;
  for (const PakInputPrinter& p : in.printers) {
    if (!p.detected) continue;
    if (*p.detected != other) return std::nullopt;
    ++told;
  }
  return told == 0 ? std::nullopt : std::optional<Layout>(other);
}

void WrongLayoutMessage(const PakInput& in, Layout readsAs) {
  Message(in.path, std::string("reads as ") + LayoutName(readsAs) + ", not as the " + LayoutName(*in.layout) +
                       " given; without --layout it is read as " + LayoutName(readsAs));
}

std::optional<Layout> DetectBlockLayout(ByteSpan block, std::string* evidence) {
  const BlockCheckCount p = CheckBlock(block, Layout::Plover, 0, std::string(), nullptr);
  const BlockCheckCount b = CheckBlock(block, Layout::Bittern, 0, std::string(), nullptr);
  const std::string both = Describe(Layout::Plover, p) + "; " + Describe(Layout::Bittern, b);
  // A reading that holds up against one that does not decides. When both
  // fail (a damaged block), the one that fails far less often still does.
  // When both hold, the hints decide the same way; else nothing in the
  // block tells the layouts apart.
  auto decide = [](uint32_t failedP, uint32_t checksP, uint32_t failedB, uint32_t checksB) -> std::optional<Layout> {
    const double rp = checksP == 0 ? 0.0 : double(failedP) / checksP;
    const double rb = checksB == 0 ? 0.0 : double(failedB) / checksB;
    if (failedP == 0 && failedB > 0) return Layout::Plover;
    if (failedB == 0 && failedP > 0) return Layout::Bittern;
    if (failedP > 0 && failedB > 0 && rp * 4 <= rb && failedP < failedB) return Layout::Plover;
    if (failedP > 0 && failedB > 0 && rb * 4 <= rp && failedB < failedP) return Layout::Bittern;
    return std::nullopt;
  };
  std::optional<Layout> pick = decide(p.failed, p.checks, b.failed, b.checks);
  if (!pick && p.failed == 0 && b.failed == 0) pick = decide(p.hintsMissed, p.hints, b.hintsMissed, b.hints);
  if (evidence != nullptr) *evidence = both;
  return pick;
}

namespace {

// Opens the path (standard input for "-") as a source: a regular file to
// read at positions, anything else read whole into memory.
int OpenSource(const char* path, std::unique_ptr<PakSource>* out) {
  const bool stdinput = std::strcmp(path, "-") == 0;
  const int fd = stdinput ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Message(path, std::strerror(errno));
    return kExitInput;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    Message(path, std::strerror(errno));
    if (!stdinput) close(fd);
    return kExitInput;
  }
  if (S_ISREG(st.st_mode)) {
    // Standard input may stand past the start of the file: it starts there.
    const off_t at = stdinput ? lseek(fd, 0, SEEK_CUR) : 0;
    const uint64_t base = at > 0 && at <= st.st_size ? static_cast<uint64_t>(at) : 0;
    *out = std::make_unique<PakSource>(path, fd, !stdinput, base, static_cast<uint64_t>(st.st_size) - base);
    return kExitOk;
  }
  FileBytes bytes;
  const bool read = bytes.ReadAll(fd);
  const int saved = errno;
  if (!stdinput) close(fd);
  if (!read) {
    Message(path, std::strerror(saved));
    return kExitInput;
  }
  *out = std::make_unique<PakSource>(path, std::move(bytes));
  return kExitOk;
}

// A count that names more records than lie before the first block makes
// the blocks' bytes look like records, thousands of them in a file of a few
// hundred kilobytes. The records from the one that starts exactly where the
// lowest block starts (a block that a record before it names, after its own
// record and inside the file) are such bytes: they are left out, and check
// says so once. A block that starts anywhere else inside the directory is
// its own record's damage.
void LeaveOutPhantomRecords(PakInput* in, uint64_t claimed) {
  uint64_t firstBlock = UINT64_MAX;
  for (size_t i = 0; i < in->printers.size(); ++i) {
    const PakInputPrinter& p = in->printers[i];
    if (p.entryOffset >= firstBlock) {
      if (p.entryOffset == firstBlock) {
        in->phantomRecords = claimed - i;
        in->printers.resize(i);
      }
      return;
    }
    const uint64_t start = p.ulDataOffset;
    if (p.ulDataSize != 0 && start >= p.entryOffset + kPrinterEntrySize && start + p.ulDataSize <= in->fileSize)
      firstBlock = std::min(firstBlock, start);
  }
}

// The header and the directory records that the file holds whole.
int ReadDirectory(PakInput* in, const BuildProfile** known) {
  // The header, and the directory that its count promises (the part of it
  // that the file holds), read at once.
  const uint64_t headSize = std::min<uint64_t>(in->fileSize, kPakHeaderSize);
  std::vector<uint8_t> head(headSize);
  if (!in->source->Read(0, head.size(), head.data())) return kExitInput;
  const ByteSpan headSpan{head.data(), head.size()};
  *known = KnownSignature(headSpan);
  if (*known == nullptr) {
    constexpr size_t kSignatureWidth = sizeof PakHeader{}.szSignature;
    const size_t n = head.size() < kSignatureWidth ? head.size() : kSignatureWidth;
    const std::string found(head.begin(), std::find(head.begin(), head.begin() + static_cast<ptrdiff_t>(n), 0));
    bool printable = !found.empty();
    for (unsigned char c : found) printable = printable && c >= 0x20 && c < 0x7F;
    Message(in->path, printable ? "not a PAK file of a known generation (signature \"" + found + "\")"
                                : std::string("not a PAK file of a known generation"));
    return kExitFormat;
  }
  in->signature = (*known)->szSignature;
  PakHeader header{};
  in->headerComplete = ReadRecord(headSpan, 0, &header);
  // A header cut short still tells its printer count when the file holds it.
  if (!in->headerComplete) ReadS16(headSpan, FieldAt<PakHeader>("sNumOfPrinters"), &in->sNumOfPrinters);
  else in->sNumOfPrinters = header.sNumOfPrinters;
  const uint64_t records = in->sNumOfPrinters > 0 ? static_cast<uint64_t>(in->sNumOfPrinters) : 0;
  const uint64_t dirEnd = std::min<uint64_t>(in->fileSize, kPakHeaderSize + records * kPrinterEntrySize);
  if (dirEnd > headSize) {
    head.resize(dirEnd);
    if (!in->source->Read(headSize, dirEnd - headSize, head.data() + headSize)) return kExitInput;
  }
  const ByteSpan file{head.data(), head.size()};
  for (uint64_t i = 0; i < records; ++i) {
    const int64_t at = static_cast<int64_t>(kPakHeaderSize + i * kPrinterEntrySize);
    PrinterEntry entry;
    if (!ReadRecord(file, at, &entry)) break;
    PakInputPrinter p;
    p.entryOffset = static_cast<uint64_t>(at);
    p.name.assign(PrinterName(entry));
    p.ulDataOffset = entry.ulDataOffset;
    p.ulDataSize = entry.ulDataSize;
    p.ulFlags = entry.ulFlags;
    // As much of the block as the file holds.
    p.heldSize = p.ulDataOffset >= in->fileSize ? 0 : std::min<uint64_t>(p.ulDataSize, in->fileSize - p.ulDataOffset);
    in->printers.push_back(std::move(p));
  }
  LeaveOutPhantomRecords(in, records);
  return kExitOk;
}

// How the blocks are read: as --layout says, as the signature tells, or as
// the blocks of a V1.0 file show.
void DecideLayout(const BuildProfile& known, std::optional<Layout> forced, PakInput* in) {
  if (forced) {
    in->layout = forced;
    in->layoutForced = true;
    in->layoutEvidence = std::string("given by --layout ") + LayoutName(*forced);
    if (known.layout != Layout::Kestrel) DetectBlockLayouts(in);
  } else if (known.layout == Layout::Kestrel) {
    in->layout = Layout::Kestrel;
    in->layoutEvidence = "told by the signature";
  } else {
    DetectFileLayout(in);
  }
}

int OpenFromSource(const char* path, std::unique_ptr<PakSource> source, std::optional<Layout> forced,
                   PakInput* out, bool decideLayout = true) {
  PakInput in;
  in.path = path;
  in.fileSize = source->size();
  in.source = std::move(source);
  const BuildProfile* known = nullptr;
  if (const int rc = ReadDirectory(&in, &known); rc != kExitOk) return rc;
  if (decideLayout) DecideLayout(*known, forced, &in);
  if (in.ReadFailed()) return kExitInput;
  *out = std::move(in);
  return kExitOk;
}

}  // namespace

int OpenPakInput(const char* path, std::optional<Layout> forced, PakInput* out) {
  std::unique_ptr<PakSource> source;
  if (const int rc = OpenSource(path, &source); rc != kExitOk) return rc;
  return OpenFromSource(path, std::move(source), forced, out);
}

int OpenPakDirectory(const char* path, PakInput* out) {
  std::unique_ptr<PakSource> source;
  if (const int rc = OpenSource(path, &source); rc != kExitOk) return rc;
  return OpenFromSource(path, std::move(source), std::nullopt, out, false);
}

int PakInputFromBytes(const char* path, FileBytes bytes, std::optional<Layout> forced, PakInput* out) {
  return OpenFromSource(path, std::make_unique<PakSource>(path, std::move(bytes)), forced, out);
}

int PakInputFromDescriptor(const char* path, int fd, std::optional<Layout> forced, PakInput* out) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Message(path, std::strerror(errno != 0 ? errno : EINVAL));
    close(fd);
    return kExitInput;
  }
  return OpenFromSource(path, std::make_unique<PakSource>(path, fd, true, 0, static_cast<uint64_t>(st.st_size)),
                        forced, out);
}
