#include "paktool/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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
