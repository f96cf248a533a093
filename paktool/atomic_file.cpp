#include "paktool/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "paktool/parallel.h"

namespace {

std::string Reason(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// Folder and file name of a path ("." for a bare name).
void SplitPath(const std::string& path, std::string* dir, std::string* name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *name = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

mode_t DefaultMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string TemporaryPrefix(const std::string& name) { return "." + name + ".paktool-"; }

bool WriteFileAtomically(const std::string& given, const std::vector<uint8_t>& bytes, std::string* error) {
  std::string path = given;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      *error = Reason("cannot follow the link");
      return false;
    }
    path = real;
    std::free(real);
    exists = ::stat(path.c_str(), &st) == 0;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  std::string dir, name;
  SplitPath(path, &dir, &name);
  std::string temp = (dir == "/" ? "/" : dir + "/") + TemporaryPrefix(name) + "XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    *error = Reason(("cannot make a temporary file in " + dir).c_str());
    return false;
  }
  auto fail = [&](const char* step) {
    *error = Reason(step);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  };
  if (!WriteAll(fd, bytes.data(), bytes.size())) return fail("cannot write");
  if (::fchmod(fd, exists ? (st.st_mode & 07777) : DefaultMode()) != 0) return fail("cannot set the mode");
  // Keep the owner of the file replaced where allowed (root editing another
  // user's file); elsewhere the new file is the writer's, as with any edit.
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) (void)!::fchown(fd, st.st_uid, st.st_gid);
  if (::fsync(fd) != 0) return fail("cannot write");
  if (::close(fd) != 0) {
    *error = Reason("cannot write");
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *error = Reason("cannot replace the file");
    ::unlink(temp.c_str());
    return false;
  }
  // The rename is done; syncing the folder makes it last across a crash.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

namespace {

// A new temporary file in the folder, its contents written by write(FILE*),
// and its writing back to disk started. Returns 0 or an errno value.
int WriteTemp(int dirfd, const std::function<void(FILE*)>& write, std::string* temp) {
  static std::atomic<unsigned> serial{0};  // one name after the other; one a foreign file holds is stepped over
  int fd = -1;
  for (unsigned tries = 0; fd < 0; ++tries) {
    char name[48];
    std::snprintf(name, sizeof name, ".paktool-%ld-%u.tmp", static_cast<long>(getpid()), serial++);
    fd = openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno != EEXIST || tries > 1000)) return errno == EEXIST ? EAGAIN : errno;
    if (fd >= 0) *temp = name;
  }
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    const int e = errno;
    close(fd);
    unlinkat(dirfd, temp->c_str(), 0);
    temp->clear();
    return e;
  }
  setvbuf(f, nullptr, _IOFBF, size_t{1} << 18);
  errno = 0;
  write(f);
  int e = std::fflush(f) != 0 || std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
  // The disk gets to work on it now, while the other files are made; the
  // flush of the file system afterwards waits for what is still under way.
  // (Only a start: the flush is what makes the file durable.)
  if (e == 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (std::fclose(f) != 0 && e == 0) e = errno;
  if (e != 0) {
    unlinkat(dirfd, temp->c_str(), 0);
    temp->clear();
  }
  return e;
}

// The folder, made when it is not there yet; -1 with errno set.
int OpenFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool WriteFilesAtomically(const std::string& dir, std::vector<FolderFile>* files, bool replace, std::string* error) {
  const int dirfd = OpenFolder(dir);
  if (dirfd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  std::vector<FolderFile>& all = *files;
  std::vector<std::string> temps(all.size());
  ParallelFor(all.size(), [&](size_t i) {
    if (!replace && faccessat(dirfd, all[i].name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
      all[i].error = EEXIST;
    else
      all[i].error = WriteTemp(dirfd, all[i].write, &temps[i]);
  });
  bool written = false;
  for (const std::string& t : temps) written = written || !t.empty();
  if (written && syncfs(dirfd) != 0) {
    *error = std::strerror(errno);
    for (const std::string& t : temps)
      if (!t.empty()) unlinkat(dirfd, t.c_str(), 0);
    close(dirfd);
    return false;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (temps[i].empty()) continue;
    const int moved = replace ? renameat(dirfd, temps[i].c_str(), dirfd, all[i].name.c_str())
                              : renameat2(dirfd, temps[i].c_str(), dirfd, all[i].name.c_str(), RENAME_NOREPLACE);
    if (moved != 0) {
      all[i].error = errno;
      unlinkat(dirfd, temps[i].c_str(), 0);
    }
  }
  if (written) fsync(dirfd);  // the new names, too
  close(dirfd);
  return true;
}
