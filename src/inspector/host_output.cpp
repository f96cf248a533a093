#include "inspector/host_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The one checked stream of the process: its descriptor and the error of
// the first write that failed (0 while none has).
struct CheckedOutput {
  FILE* stream = nullptr;
  int fd = -1;
  int error = 0;
};
CheckedOutput gOutput;

CheckedOutput* Checked(FILE* out) { return out != nullptr && out == gOutput.stream ? &gOutput : nullptr; }

// Writes all n bytes, through short writes, interruptions and a descriptor
// that was left non-blocking; false with the error kept when a write fails.
bool WriteAll(CheckedOutput* o, const char* data, size_t n) {
  if (o->error != 0) return false;
  while (n != 0) {
    const ssize_t w = ::write(o->fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{o->fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
    }
    o->error = w < 0 ? errno : EIO;  // a write of 0 bytes for a non-empty buffer: a failing device
    return false;
  }
  return true;
}

// The stream's write function: the count written, or 0 on failure (a
// cookie stream takes no negative count).
ssize_t CookieWrite(void* cookie, const char* data, size_t n) {
  return WriteAll(static_cast<CheckedOutput*>(cookie), data, n) ? static_cast<ssize_t>(n) : 0;
}

// Closing standard output can report what no write did (a file system that
// writes back late); that counts as a failed write.
int CookieClose(void* cookie) {
  auto* o = static_cast<CheckedOutput*>(cookie);
  if (::close(o->fd) != 0 && errno != EINTR && o->error == 0) o->error = errno;
  o->fd = -1;
  return 0;
}

}  // namespace

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so the open takes this one.
    const int got = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

FILE* OpenCheckedOutput(int fd) {
  gOutput.fd = fd;
  gOutput.error = 0;
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  io.close = CookieClose;
  gOutput.stream = ::fopencookie(&gOutput, "w", io);
  if (gOutput.stream == nullptr) return nullptr;
  // A terminal sees each line as it ends, as it does with stdout; files and
  // pipes get whole buffers (the dumps write theirs past this one).
  std::setvbuf(gOutput.stream, nullptr, ::isatty(fd) ? _IOLBF : _IOFBF, BUFSIZ);
  return gOutput.stream;
}

int CheckedOutputDescriptor(FILE* out) {
  const CheckedOutput* o = Checked(out);
  return o != nullptr && o->error == 0 ? o->fd : -1;
}

bool WriteOutput(FILE* out, const void* data, size_t n) {
  if (CheckedOutput* o = Checked(out)) return std::fflush(out) == 0 && WriteAll(o, static_cast<const char*>(data), n);
  return std::fwrite(data, 1, n, out) == n;
}

void NoteOutputError(FILE* out, int err) {
  if (CheckedOutput* o = Checked(out); o != nullptr && o->error == 0) o->error = err;
}

bool OutputFailed(FILE* out) {
  const CheckedOutput* o = Checked(out);
  return o != nullptr ? o->error != 0 : std::ferror(out) != 0;
}

ResultCode WriteErrorResult(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    default:
      return ERROR_WRITE_FAULT;
  }
}

int CloseOutput(FILE* out) {
  int err = 0;
  if (CheckedOutput* o = Checked(out)) {
    std::fclose(out);  // flushes, then closes the descriptor
    gOutput.stream = nullptr;
    err = o->error;
  } else if (std::fflush(out) != 0 || std::ferror(out)) {
    err = errno != 0 ? errno : EIO;
  }
  return err;
}

int FinishOutput(FILE* out, const char* program, int status) {
  const int err = CloseOutput(out);
  if (err == 0) return status;
  std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(err));
  return static_cast<int>(WriteErrorResult(err));
}
