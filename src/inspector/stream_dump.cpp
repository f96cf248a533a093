#include "inspector/stream_dump.h"

#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "inspector/dump.h"
#include "inspector/host_output.h"

namespace {

// The next piece of the left bytes of the block.
ResultCode ReadPiece(HostFile* file, uint64_t left, ByteSpan* piece) {
  const size_t n = left < kDumpPieceSize ? static_cast<size_t>(left) : kDumpPieceSize;
  return DosReadPiece(file, n, &piece->data, &piece->size);
}

ResultCode ReadFailed(ResultCode rc, FILE* out) {
  std::fprintf(out, "Error reading device data.\n");
  return rc;
}

// How the kernel can copy the block to standard output by itself.
// copy_file_range from file to file (some file systems share the blocks and
// copy nothing) pays only where the two positions lie alike within a page:
// else every page of the copy is written in two parts, which takes longer
// than reading and writing pieces. sendfile serves a pipe, a device or a
// socket.
enum class KernelCopy { kNone, kRange, kSend };

KernelCopy ChooseKernelCopy(int in, int outFd) {
  struct stat st;
  if (::fstat(outFd, &st) != 0) return KernelCopy::kNone;
  if (!S_ISREG(st.st_mode)) return KernelCopy::kSend;
  const off_t inPos = ::lseek(in, 0, SEEK_CUR), outPos = ::lseek(outFd, 0, SEEK_CUR);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (inPos < 0 || outPos < 0 || page <= 0) return KernelCopy::kNone;
  return (inPos - outPos) % page == 0 ? KernelCopy::kRange : KernelCopy::kNone;
}

// Copies what the kernel will of the block and lowers *left by what it
// copied. What it will not copy, and the end of the file, are left to reads
// and writes, which tell a failed read from a failed write; only a write
// error is taken from the kernel's copy.
void CopyInKernel(int in, int outFd, uint64_t* left, FILE* out) {
  const KernelCopy how = ChooseKernelCopy(in, outFd);
  if (how == KernelCopy::kNone) return;
  constexpr size_t kMostAtOnce = size_t{1} << 30;
  while (*left != 0) {
    const size_t n = *left < kMostAtOnce ? static_cast<size_t>(*left) : kMostAtOnce;
    const ssize_t r = how == KernelCopy::kRange ? ::copy_file_range(in, nullptr, outFd, nullptr, n, 0)
                                                : ::sendfile(outFd, in, nullptr, n);
    if (r > 0) {
      *left -= static_cast<uint64_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      if (r < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EPIPE)) NoteOutputError(out, errno);
      return;
    }
  }
}

ResultCode CopyRaw(HostFile* file, uint64_t left, FILE* out) {
  std::fflush(out);
  const int outFd = CheckedOutputDescriptor(out);
  if (outFd >= 0 && file->bufferPos == file->bufferEnd) CopyInKernel(file->fd, outFd, &left, out);
  while (left != 0 && !OutputFailed(out)) {
    ByteSpan piece{};
    const ResultCode rc = ReadPiece(file, left, &piece);
    if (rc != NO_ERROR) return ReadFailed(rc, out);
    if (piece.size == 0) return ReadFailed(ERROR_HANDLE_EOF, out);
    WriteOutput(out, piece.data, piece.size);
    left -= piece.size;
  }
  return NO_ERROR;
}

ResultCode FormatPieces(HostFile* file, uint64_t left, DumpForm form, FILE* out) {
  PieceDump dump(out, form);
  while (left != 0) {
    if (OutputFailed(out)) return NO_ERROR;
    ByteSpan piece{};
    const ResultCode rc = ReadPiece(file, left, &piece);
    if (rc != NO_ERROR || piece.size == 0) {
      dump.Cut();
      return ReadFailed(rc != NO_ERROR ? rc : ERROR_HANDLE_EOF, out);
    }
    dump.Put(piece);
    left -= piece.size;
  }
  dump.Finish();
  return NO_ERROR;
}

}  // namespace

ResultCode StreamDump(HostFile* file, uint32_t size, View view, FILE* out) {
  switch (view) {
    case View::D: return CopyRaw(file, size, out);
    case View::X: return FormatPieces(file, size, DumpForm::kHex, out);
    case View::B: return FormatPieces(file, size, DumpForm::kTable, out);
    default: return NO_ERROR;
  }
}
