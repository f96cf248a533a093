#include "format/host_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Whether the directory part of path exists, to tell a missing file (2)
// from a missing directory on its way (3).
bool DirectoryOfExists(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return true;
  std::string dir(path, static_cast<size_t>(slash - path));
  if (dir.empty()) return true;  // the root
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ResultCode FromErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EIO:
      return ERROR_READ_FAULT;
    case ETXTBSY:
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// One read(2) of up to n bytes, retried on interruption; *got is 0 at the end.
ResultCode RawRead(int fd, uint8_t* dest, size_t n, size_t* got) {
  for (;;) {
    ssize_t r = ::read(fd, dest, n);
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return NO_ERROR;
    }
    if (errno != EINTR) return FromErrno(errno);
  }
}

// Reads of this size or more are worth the huge-page hint below.
constexpr size_t kLargeRead = size_t{4} << 20;

// A large read is most of the cost of dumping a large block, and two things
// make it cheap. The destination gets huge pages where the host offers them,
// so that the kernel fills it with a fault per 2 MiB instead of one per
// page. And the bytes come through the read-ahead buffer, which stays in the
// cache: a read straight into fresh memory makes the kernel copy into cold
// lines page by page, at half the speed of this copy.
void AdviseLargeDestination(uint8_t* dest, size_t n) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{1} << 21;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(dest) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(dest) + n) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // only a hint
#else
  (void)dest;
  (void)n;
#endif
}

}  // namespace

ResultCode DosOpen(const char* path, HostFile* file) {
  // Read-only, never created; other processes may go on writing the file.
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return DirectoryOfExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return FromErrno(errno);
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;  // a directory is no file to read
  }
  file->fd = fd;
  file->bufferPos = file->bufferEnd = 0;
  return NO_ERROR;
}

ResultCode DosRead(HostFile* file, void* dest, size_t n, size_t* got) {
  uint8_t* out = static_cast<uint8_t*>(dest);
  size_t done = 0;
  // First what the read-ahead holds.
  size_t held = file->bufferEnd - file->bufferPos;
  if (held > 0) {
    size_t take = held < n ? held : n;
    std::memcpy(out, file->buffer + file->bufferPos, take);
    file->bufferPos += take;
    done = take;
  }
  if (n - done >= kLargeRead) AdviseLargeDestination(out + done, n - done);
  while (done < n) {
    // Every read goes through the read-ahead; what is left in it after the
    // n bytes serves the reads that follow.
    const size_t want = n - done;
    size_t r = 0;
    ResultCode rc = RawRead(file->fd, file->buffer, sizeof file->buffer, &r);
    if (rc != NO_ERROR) return rc;
    if (r == 0) break;
    const size_t take = r < want ? r : want;
    std::memcpy(out + done, file->buffer, take);
    file->bufferPos = take;
    file->bufferEnd = r;
    done += take;
  }
  *got = done;
  return NO_ERROR;
}

ResultCode DosReadPiece(HostFile* file, size_t n, const uint8_t** piece, size_t* got) {
  if (file->bufferPos == file->bufferEnd) {
    size_t r = 0;
    ResultCode rc = RawRead(file->fd, file->buffer, sizeof file->buffer, &r);
    if (rc != NO_ERROR) return rc;
    file->bufferPos = 0;
    file->bufferEnd = r;
  }
  const size_t held = file->bufferEnd - file->bufferPos;
  *piece = file->buffer + file->bufferPos;
  *got = held < n ? held : n;
  file->bufferPos += *got;
  return NO_ERROR;
}

ResultCode DosSetFilePtr(HostFile* file, int64_t pos, int64_t* newPos) {
  if (pos < 0) return ERROR_NEGATIVE_SEEK;
  off_t r = ::lseek(file->fd, static_cast<off_t>(pos), SEEK_SET);
  if (r < 0) return errno == ESPIPE ? ERROR_SEEK : FromErrno(errno);
  file->bufferPos = file->bufferEnd = 0;
  *newPos = r;
  return NO_ERROR;
}

ResultCode DosQueryFileSize(HostFile* file, int64_t* size) {
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return ERROR_GEN_FAILURE;  // a device or pipe has no length to trust
  *size = st.st_size;
  return NO_ERROR;
}

void DosClose(HostFile* file) {
  if (file->fd >= 0) ::close(file->fd);
  file->fd = -1;
}
