/*
 * Lays a PakImage out as header, directory and blocks, and delivers it to a vector, a descriptor
 * or a sink. WritePakHead runs first for each of these; it needs only the block sizes, so the
 * offsets are settled before a block is read. For the descriptor and the sink, WriteBlocks then
 * chooses block by block between memory and source file, while the put and copy callables it is
 * given decide where the bytes go. A failure comes back as false, with errno holding the reason
 * and readFailed telling the source from the destination.
 */
#include "format/pak_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "format/pak_records.h"

namespace {

// write() may take fewer bytes than asked, so the loop goes on from where it stopped; a signal
// that interrupts it before a byte is written only repeats the call.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A printer with neither bytes nor a descriptor counts as in memory, so an empty block is passed
// over by the size test in WriteBlocks and never reaches copy with descriptor -1.
bool InMemory(const PakImagePrinter& p) { return p.data.data != nullptr || p.sourceFd < 0; }

// Copies n bytes at pos of the file in to out. The kernel copies what it
// will; the rest goes through reads and writes of pieces, which tell a
// failed read (or the end of the file) from a failed write.
bool CopyPieces(int in, uint64_t pos, uint64_t n, const PakSink& sink, bool* readFailed);

bool CopyRange(int in, uint64_t pos, uint64_t n, int out, bool* readFailed) {
  *readFailed = false;
  while (n != 0) {
    // The kernel advances this offset and leaves the file position of in alone. out has no offset,
    // so its own position moves, and WriteAll can carry on right behind the copied bytes.
    off_t from = static_cast<off_t>(pos);
    const ssize_t r = ::copy_file_range(in, &from, out, nullptr, std::min<uint64_t>(n, uint64_t{1} << 30), 0);
    if (r > 0) {
      pos += static_cast<uint64_t>(r);
      n -= static_cast<uint64_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // Plain writes would meet the same full disk, quota or size limit, so the copy ends here as a
    // write failure, with errno kept for the caller.
    if (r < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return false;
    break;  // not copied by the kernel, or the file ends: the reads below say which
  }
  // pos and n now describe only what is left; with n at 0 this returns true without allocating.
  return CopyPieces(in, pos, n, [&](const uint8_t* p, size_t k) { return WriteAll(out, p, k); }, readFailed);
}

bool CopyPieces(int in, uint64_t pos, uint64_t n, const PakSink& sink, bool* readFailed) {
  *readFailed = false;
  constexpr size_t kPiece = size_t{1} << 20;
  std::unique_ptr<uint8_t[]> piece(n == 0 ? nullptr : new uint8_t[std::min<uint64_t>(n, kPiece)]);
  while (n != 0) {
    const ssize_t got = ::pread(in, piece.get(), std::min<uint64_t>(n, kPiece), static_cast<off_t>(pos));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // pread() at the end of the file leaves errno as it was; clearing it gives the error 0 that
      // stands for a file shorter than its block.
      if (got == 0) errno = 0;
      *readFailed = true;
      return false;
    }
    if (!sink(piece.get(), static_cast<size_t>(got))) return false;
    pos += static_cast<uint64_t>(got);
    n -= static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace

std::vector<uint8_t> WritePakHead(const PakImage& image) {
  std::vector<uint8_t> out;
  out.reserve(kPakHeaderSize + size_t{kPrinterEntrySize} * image.printers.size());

  PakHeader header{};
  // The header starts zeroed, so a short signature is NUL-padded; one that fills the field has no
  // NUL.
  std::memcpy(header.szSignature, image.signature.data(), std::min(image.signature.size(), sizeof header.szSignature));
  header.sNumOfPrinters = image.sNumOfPrinters.value_or(static_cast<int16_t>(image.printers.size()));
  AppendRecord(out, header);

  uint32_t dataAt = static_cast<uint32_t>(kPakHeaderSize + size_t{kPrinterEntrySize} * image.printers.size());
  for (const PakImagePrinter& p : image.printers) {
    PrinterEntry entry{};
    std::memcpy(entry.szPrinterName, p.name.data(), std::min(p.name.size(), sizeof entry.szPrinterName));
    entry.ulDataOffset = p.ulDataOffset.value_or(dataAt);
    entry.ulDataSize = p.ulDataSize.value_or(static_cast<uint32_t>(p.data.size));
    entry.ulFlags = p.ulFlags;
    AppendRecord(out, entry);
    // Steps by the real size even where ulDataSize overrides the stored one, so an override leaves
    // later offsets right. After a block of 100 bytes the next offset is 100 higher.
    dataAt += static_cast<uint32_t>(p.data.size);
  }
  return out;
}

std::vector<uint8_t> WritePak(const PakImage& image) {
  std::vector<uint8_t> out = WritePakHead(image);
  size_t total = out.size();
  for (const PakImagePrinter& p : image.printers) total += p.data.size;
  out.reserve(total);
  for (const PakImagePrinter& p : image.printers) out.insert(out.end(), p.data.data, p.data.data + p.data.size);
  return out;
}

// The blocks in turn: each one in memory through put, each run of blocks
// that follow each other in one file through copy.
template <typename Put, typename Copy>
bool WriteBlocks(const std::vector<PakImagePrinter>& printers, Put put, Copy copy, bool* readFailed) {
  *readFailed = false;
  for (size_t i = 0; i < printers.size();) {
    const PakImagePrinter& p = printers[i];
    if (InMemory(p)) {
      if (p.data.size != 0 && !put(p.data.data, p.data.size)) return false;
      ++i;
      continue;
    }
    uint64_t n = p.data.size;
    size_t next = i + 1;
    // Joins neighbours into one copy: 200 bytes at 1000 and 50 bytes at 1200 of the same
    // descriptor become 250 bytes at 1000. A gap, another descriptor or a block in memory ends the
    // run.
    while (next < printers.size() && !InMemory(printers[next]) && printers[next].sourceFd == p.sourceFd &&
           printers[next].sourceOffset == p.sourceOffset + n) {
      n += printers[next].data.size;
      ++next;
    }
    if (!copy(p.sourceFd, p.sourceOffset, n, readFailed)) return false;
    i = next;
  }
  return true;
}

bool WritePakToFile(int out, const PakImage& image, PakWriteFailure* failure) {
  const std::vector<uint8_t> head = WritePakHead(image);
  bool readFailed = false;
  auto put = [&](const uint8_t* p, size_t n) { return WriteAll(out, p, n); };
  auto copy = [&](int in, uint64_t pos, uint64_t n, bool* r) { return CopyRange(in, pos, n, out, r); };
  if (put(head.data(), head.size()) && WriteBlocks(image.printers, put, copy, &readFailed)) return true;
  *failure = PakWriteFailure{errno, readFailed};
  return false;
}

bool WritePakTo(const PakSink& sink, const PakImage& image, PakWriteFailure* failure) {
  const std::vector<uint8_t> head = WritePakHead(image);
  bool readFailed = false;
  auto copy = [&](int in, uint64_t pos, uint64_t n, bool* r) { return CopyPieces(in, pos, n, sink, r); };
  if (sink(head.data(), head.size()) && WriteBlocks(image.printers, sink, copy, &readFailed)) return true;
  *failure = PakWriteFailure{errno, readFailed};
  return false;
}
