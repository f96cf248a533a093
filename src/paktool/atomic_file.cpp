#include "paktool/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "paktool/common.h"
#include "paktool/parallel.h"

namespace {

std::string Reason(const std::string& step) { return step + ": " + std::strerror(errno); }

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

std::string InFolder(const std::string& dir, const std::string& name) {
  return dir == "." ? name : (dir == "/" ? "/" : dir + "/") + name;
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the link `link` (lstat'ed as st) may be followed. The kernel's rule
// for sticky, world-writable folders (fs.protected_symlinks): there a link is
// followed only when its owner is the caller or the folder's owner, so that
// a link another user planted in /tmp never leads an edit into a file of the
// caller's. The rule is applied here because the link is read, not followed
// by the kernel, before the rename. A link of /proc (/dev/stdout, /dev/fd/N)
// names an open file, not a path, and is never followed.
bool MayFollow(const std::string& link, const struct stat& st, std::string* error) {
  std::string dir, name;
  SplitPath(link, &dir, &name);
  struct statfs fs {};
  if (::statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
    *error = "a link of /proc to an open file, not a file to replace (-o - writes to standard output)";
    return false;
  }
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0) {
    *error = Reason("cannot follow the link");
    return false;
  }
  const bool sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  if (sticky && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) {
    *error = "a symbolic link in the sticky, world-writable folder " + dir +
             " that neither you nor the folder's owner owns; it is not followed";
    return false;
  }
  return true;
}

// Follows the links of `given`, one at a time, to the file they lead to.
// *exists is false when `given` itself names nothing (a new file).
bool Resolve(const std::string& given, std::string* path, struct stat* st, bool* exists, std::string* error) {
  std::string p = given;
  for (int hops = 0;; ++hops) {
    if (::lstat(p.c_str(), st) != 0) {
      if (hops == 0) {  // a new file; a folder that is not there fails at the temporary file
        *path = p;
        *exists = false;
        return true;
      }
      *error = Reason("cannot follow the link");
      return false;
    }
    if (!S_ISLNK(st->st_mode)) break;
    if (hops == 40) {
      errno = ELOOP;
      *error = Reason("cannot follow the link");
      return false;
    }
    if (!MayFollow(p, *st, error)) return false;
    std::string to(static_cast<size_t>(st->st_size > 0 ? st->st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
    if (n < 0 || static_cast<size_t>(n) >= to.size()) {
      if (n >= 0) errno = ENAMETOOLONG;
      *error = Reason("cannot follow the link");
      return false;
    }
    to.resize(static_cast<size_t>(n));
    std::string dir, name;
    SplitPath(p, &dir, &name);
    p = !to.empty() && to.front() == '/' ? to : InFolder(dir, to);
  }
  if (!S_ISREG(st->st_mode)) {
    *error = "not a regular file";
    return false;
  }
  *path = p;
  *exists = true;
  return true;
}

enum class Lock { Held, Busy, Failed };

// Takes the exclusive lock of fd, trying until the deadline.
Lock Acquire(int fd, std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Held;
    if (errno != EWOULDBLOCK && errno != EINTR) return Lock::Failed;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Lock::Busy;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min<std::chrono::milliseconds>(pause * 2, std::chrono::milliseconds(100));
  }
}

// Whether `rest` is what mkstemp puts for its XXXXXX.
bool TemporarySuffix(const char* rest) {
  size_t n = 0;
  for (; rest[n] != '\0'; ++n)
    if (!std::isalnum(static_cast<unsigned char>(rest[n]))) return false;
  return n == 6;
}

// Whether the temporary file `name` of the folder is one that no running edit
// holds: its maker keeps it locked until the rename, so a lock taken here
// says that it was left. The name must still name the file locked.
bool Abandoned(int dirfd, const char* name) {
  const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held {}, named {};
  const bool left = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                    ::fstatat(dirfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named) &&
                    S_ISREG(named.st_mode);
  ::close(fd);
  return left;
}

// Removes the temporary files of the target that edits which did not finish
// (killed, or on a machine that went down) left. Under the target's lock no
// other edit of it is writing one; an edit of a new file that is under way
// (it holds no lock of the target) has its temporary file locked, and that
// one is kept.
void RemoveStaleTemporaries(const std::string& path) {
  std::string dir, name;
  SplitPath(path, &dir, &name);
  const std::string prefix = TemporaryPrefix(name);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    struct stat st {};
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && TemporarySuffix(e->d_name + prefix.size()) &&
        ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      stale.emplace_back(e->d_name);
  }
  std::sort(stale.begin(), stale.end());
  for (const std::string& s : stale)
    if (Abandoned(::dirfd(d), s.c_str()) && ::unlinkat(::dirfd(d), s.c_str(), 0) == 0)
      Message(InFolder(dir, s), "note: removed, a temporary file that an unfinished edit left");
  ::closedir(d);
}

// What the lock is taken on, and why. The target's inode changes with every
// edit (each renames a new file over it), so a lock on the file alone does
// not say that the path still names that file: after the lock is taken the
// path is looked up again, and when it names another file now (an edit
// renamed its result over it meanwhile) the lock is let go and taken anew on
// that one. A target that does not exist yet has no file to lock, and nothing
// else is locked in its place (a lock on its folder would make the new files
// of one folder wait for each other, and anyone can lock /tmp): its new file
// is renamed to the name only while the name is free (WriteNew). flock, not
// fcntl: its lock belongs to the one open descriptor, so that reading the
// file through another one does not drop it, and the kernel drops it when
// its holder dies, however it dies. Nothing is left on disk.
int OpenForLock(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno != ENOENT && errno != ELOOP) *error = Reason("cannot open it to lock it");
  return fd;
}

// Whether the path still names what fd has locked.
bool StillNames(int fd, const std::string& path) {
  struct stat now {}, held {};
  return ::lstat(path.c_str(), &now) == 0 && ::fstat(fd, &held) == 0 && SameFile(now, held);
}

}  // namespace

LockedTarget::~LockedTarget() {
  if (fd >= 0) ::close(fd);
}

std::string TemporaryPrefix(const std::string& name) { return "." + name + ".paktool-"; }

int LockTarget(const std::string& given, double waitSeconds, LockedTarget* target) {
  waitSeconds = std::min(waitSeconds, 366.0 * 24 * 3600);  // a year is for ever, and keeps the clock in range
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(waitSeconds));
  target->given = given;
  target->wait = waitSeconds;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string path, error;
    struct stat st {};
    bool exists = false;
    if (!Resolve(given, &path, &st, &exists, &error)) {
      Message(given, error);
      return kExitOutput;
    }
    if (target->fd >= 0) ::close(target->fd);
    target->fd = -1;
    target->path = path;
    target->exists = exists;
    if (!exists) return kExitOk;  // a new file: nothing to lock
    const int fd = OpenForLock(path, &error);
    if (fd < 0) {
      if (!error.empty()) {
        Message(given, error);
        return kExitOutput;
      }
      continue;  // replaced by something else between the look and the open
    }
    const Lock lock = Acquire(fd, deadline);
    if (lock != Lock::Held) {
      const int err = errno;
      ::close(fd);
      if (lock == Lock::Busy) break;
      errno = err;
      Message(given, Reason("cannot lock it"));
      return kExitOutput;
    }
    if (!StillNames(fd, path)) {
      ::close(fd);
      continue;
    }
    target->fd = fd;
    RemoveStaleTemporaries(path);
    return kExitOk;
  }
  char waited[64];
  std::snprintf(waited, sizeof waited, "%g", waitSeconds);
  Message(given, std::string("another edit holds the file (waited ") + waited +
                     " s; --wait SECONDS waits longer)");
  return kExitOutput;
}

int ReplaceLockedTarget(const LockedTarget& target, const std::vector<uint8_t>& bytes) {
  return ReplaceLockedTarget(target, [&](int fd, std::string* reason) {
    if (WriteAll(fd, bytes.data(), bytes.size())) return static_cast<int>(kExitOk);
    *reason = Reason("cannot write");
    return static_cast<int>(kExitOutput);
  });
}

namespace {

// A new temporary file beside the target, locked by this edit until it is
// renamed, so that another edit's removal of left temporary files keeps it
// (a name removed before the lock was taken is given up for another).
// -1 after the message.
int MakeTemporary(const LockedTarget& target, std::string* temp) {
  std::string dir, name;
  SplitPath(target.path, &dir, &name);
  for (int tries = 0; tries < 100; ++tries) {
    *temp = InFolder(dir, TemporaryPrefix(name) + "XXXXXX");
    const int fd = ::mkstemp(temp->data());
    if (fd < 0) break;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(temp->c_str(), &named) == 0 &&
        SameFile(held, named))
      return fd;
    ::close(fd);
    errno = EAGAIN;
  }
  Message(target.given, Reason("cannot make a temporary file in " + dir));
  return -1;
}

// The mode of the file replaced (or the default one of a new file) and,
// where allowed, its owner: root editing another user's file keeps its
// owner; elsewhere the new file is the writer's, as with any edit.
bool TakeModeAndOwner(int fd, const LockedTarget& target) {
  struct stat st {};
  const bool exists = target.exists && ::fstat(target.fd, &st) == 0;
  if (::fchmod(fd, exists ? (st.st_mode & 07777) : DefaultMode()) != 0) return false;
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) (void)!::fchown(fd, st.st_uid, st.st_gid);
  return true;
}

// Renames temp to the path only while no file has that name; on a file
// system without such a rename, a hard link does the same. 0, or an errno
// value (EEXIST: the name is taken).
int RenameNoReplace(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(temp.c_str(), path.c_str()) != 0) return errno;
  ::unlink(temp.c_str());
  return 0;
}

// Gives the written temporary file (open on fd, locked) the target's name:
// over the locked file, or, for a new file, only while the name is free.
// When the name appeared meanwhile, that file is locked (waiting as the
// edit was told to) and replaced as an existing target is, with a note.
// Returns kExitOk, or kExitOutput after the message; the temporary file is
// gone either way.
int Publish(const LockedTarget& target, int fd, const std::string& temp) {
  const LockedTarget* into = &target;
  LockedTarget appeared;
  for (int attempt = 0; attempt < 100; ++attempt) {
    int err = 0;
    if (into->exists) {
      err = ::rename(temp.c_str(), into->path.c_str()) == 0 ? 0 : errno;
      if (err == 0 && into != &target)
        Message(target.given, "note: another program made the file while this was written; it is replaced");
    } else {
      err = RenameNoReplace(temp, into->path);
      if (err == EEXIST) {
        if (const int rc = LockTarget(target.given, target.wait, &appeared); rc != kExitOk) break;
        into = &appeared;
        if (appeared.exists && !TakeModeAndOwner(fd, appeared)) err = errno;
        else continue;
      }
    }
    if (err == 0) return kExitOk;
    errno = err;
    Message(target.given, Reason("cannot replace the file"));
    break;
  }
  ::unlink(temp.c_str());
  return kExitOutput;
}

}  // namespace

int ReplaceLockedTarget(const LockedTarget& target, const FileContents& write) {
  std::string temp;
  const int fd = MakeTemporary(target, &temp);
  if (fd < 0) return kExitOutput;
  auto fail = [&](const char* step) {
    Message(target.given, Reason(step));
    ::close(fd);
    ::unlink(temp.c_str());
    return kExitOutput;
  };
  std::string reason;
  if (const int rc = write(fd, &reason); rc != kExitOk) {
    Message(target.given, reason);
    ::close(fd);
    ::unlink(temp.c_str());
    return rc;
  }
  if (!TakeModeAndOwner(fd, target)) return fail("cannot set the mode");
  if (::fsync(fd) != 0) return fail("cannot write");
  // A second descriptor of the file keeps it locked until the rename; the
  // close of the first still reports a late write error.
  const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (hold < 0) return fail("cannot write");
  if (::close(fd) != 0) {
    Message(target.given, Reason("cannot write"));
    ::close(hold);
    ::unlink(temp.c_str());
    return kExitOutput;
  }
  const int rc = Publish(target, hold, temp);
  ::close(hold);
  if (rc != kExitOk) return rc;
  // The rename is done; syncing the folder makes it last across a crash.
  std::string dir, name;
  SplitPath(target.path, &dir, &name);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return kExitOk;
}

int WriteToStandardOutput(const std::vector<uint8_t>& bytes) {
  // The checked stream keeps a failed write; the run then ends with
  // "paktool: write error: REASON" and status 5.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), Output());
  return kExitOk;
}

namespace {

// A new temporary file in the folder, its contents written by write(FILE*),
// and its writing back to disk started. Returns 0 or an errno value.
int WriteTemp(int dirfd, const std::function<bool(FILE*)>& write, std::string* temp) {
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
  int e = !write(f) ? (errno != 0 ? errno : EIO) : 0;
  if (e == 0 && (std::fflush(f) != 0 || std::ferror(f))) e = errno != 0 ? errno : EIO;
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
