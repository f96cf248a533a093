#include "paktool/pak_input.h"

#include "paktool/cp850.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "format/ascii.h"
#include "format/pak_records.h"
#include "paktool/common.h"
#include "paktool/findings.h"
#include "paktool/parallel.h"

namespace {

bool ReadFileBytes(const char* path, FileBytes* out) {
  if (std::strcmp(path, "-") == 0) return out->ReadAll(STDIN_FILENO);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = out->ReadAll(fd);
  const int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

// The signature of a known generation that the file starts with, its NUL
// included; nullptr for any other start.
const BuildProfile* KnownSignature(const FileBytes& bytes) {
  for (const BuildProfile* p : kAllProfiles) {
    const size_t n = std::strlen(p->szSignature) + 1;
    if (bytes.size() >= n && std::memcmp(bytes.data(), p->szSignature, n) == 0) return p;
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

// The V1.0 file as a whole: the layout its blocks read consistently with.
void DetectFileLayout(PakInput* in) {
  size_t plover = 0, bittern = 0, undecided = 0;
  ParallelFor(in->printers.size(),
              [&](size_t i) { in->printers[i].detected = DetectBlockLayout(in->printers[i].block, &in->printers[i].evidence); });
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
  // Memory even for no bytes, as ReadAll leaves it: data() is never null.
  *this = FileBytes();
  const size_t room = std::max<size_t>(size, 1);
  void* p = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  if (size != 0) std::memcpy(p, data, size);
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  room_ = room;
  return true;
}

std::string QuotedName(std::string_view name) { return "\"" + Cp850ToLocale(name) + "\""; }

const PakInputPrinter* LookupPrinter(const PakInput& input, std::string_view typed) {
  const std::string shown = "\"" + std::string(typed) + "\"";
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

int OpenPakInput(const char* path, std::optional<Layout> forced, PakInput* out) {
  FileBytes bytes;
  if (!ReadFileBytes(path, &bytes)) {
    Message(path, std::strerror(errno));
    return kExitInput;
  }
  return PakInputFromBytes(path, std::move(bytes), forced, out);
}

int PakInputFromBytes(const char* path, FileBytes bytes, std::optional<Layout> forced, PakInput* out) {
  PakInput in;
  in.path = path;
  in.bytes = std::move(bytes);
  const BuildProfile* known = KnownSignature(in.bytes);
  if (known == nullptr) {
    constexpr size_t kSignatureWidth = sizeof PakHeader{}.szSignature;
    const size_t n = in.bytes.size() < kSignatureWidth ? in.bytes.size() : kSignatureWidth;
    const size_t len = strnlen(reinterpret_cast<const char*>(in.bytes.data()), n);
    const std::string found(reinterpret_cast<const char*>(in.bytes.data()), len);
    bool printable = !found.empty();
    for (unsigned char c : found) printable = printable && c >= 0x20 && c < 0x7F;
    Message(path, printable ? "not a PAK file of a known generation (signature \"" + found + "\")"
                            : std::string("not a PAK file of a known generation"));
    return kExitFormat;
  }
  in.signature = known->szSignature;
  const ByteSpan file = in.FileSpan();
  PakHeader header{};
  in.headerComplete = ReadRecord(file, 0, &header);
  // A header cut short still tells its printer count when the file holds it.
  if (!in.headerComplete) ReadS16(file, FieldAt<PakHeader>("sNumOfPrinters"), &in.sNumOfPrinters);
  else in.sNumOfPrinters = header.sNumOfPrinters;
  for (int32_t i = 0; i < in.sNumOfPrinters; ++i) {
    const int64_t at = kPakHeaderSize + int64_t{i} * kPrinterEntrySize;
    PrinterEntry entry;
    if (!ReadRecord(file, at, &entry)) break;
    PakInputPrinter p;
    p.entryOffset = static_cast<uint64_t>(at);
    p.name.assign(PrinterName(entry));
    p.ulDataOffset = entry.ulDataOffset;
    p.ulDataSize = entry.ulDataSize;
    p.ulFlags = entry.ulFlags;
    p.block = file.Sub(p.ulDataOffset, p.ulDataSize);
    in.printers.push_back(std::move(p));
  }
  if (forced) {
    in.layout = forced;
    in.layoutForced = true;
    in.layoutEvidence = std::string("given by --layout ") + LayoutName(*forced);
    if (known->layout != Layout::Kestrel)
      ParallelFor(in.printers.size(), [&](size_t i) {
        in.printers[i].detected = DetectBlockLayout(in.printers[i].block, &in.printers[i].evidence);
      });
  } else if (known->layout == Layout::Kestrel) {
    in.layout = Layout::Kestrel;
    in.layoutEvidence = "told by the signature";
  } else {
    DetectFileLayout(&in);
  }
  *out = std::move(in);
  return kExitOk;
}
