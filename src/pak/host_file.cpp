#include "pak/host_file.h"

#include <fcntl.h>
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
  while (done < n) {
    size_t want = n - done;
    size_t r = 0;
    ResultCode rc;
    if (want >= sizeof file->buffer) {
      rc = RawRead(file->fd, out + done, want, &r);  // large reads go straight to the caller
      if (rc != NO_ERROR) return rc;
      if (r == 0) break;
      done += r;
    } else {
      rc = RawRead(file->fd, file->buffer, sizeof file->buffer, &r);
      if (rc != NO_ERROR) return rc;
      if (r == 0) break;
      file->bufferPos = 0;
      file->bufferEnd = r;
      size_t take = r < want ? r : want;
      std::memcpy(out + done, file->buffer, take);
      file->bufferPos = take;
      done += take;
    }
  }
  *got = done;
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

void DosClose(HostFile* file) {
  if (file->fd >= 0) ::close(file->fd);
  file->fd = -1;
}
