// Replacing a file whole or not at all, one edit at a time; and writing
// many new files into one folder, each whole or not at all.
//
// The bytes go to a temporary file in the target's folder, which is flushed
// and synced, given the mode (and, where allowed, the owner) of the file it
// replaces, and renamed over the target; then the folder is synced, so that
// the rename itself survives a crash. On any failure the temporary file is
// removed and the target is left as it was.
//
// The target is the name given: the rename replaces that name, so that other
// hard links of the old file keep the old content. A target that is a
// symbolic link is written through the link (the file it leads to is
// replaced, the link stays), except a link in a sticky, world-writable folder
// (such as /tmp) that neither the caller nor the folder's owner owns, and a
// link of /proc (such as /dev/stdout), which names an open file rather than a
// path. Anything but a regular file or a link to one is refused.
//
// An edit locks the target before it reads it and keeps the lock until the
// rename is done, so that two edits of one file never lose one of them. A
// target that does not exist yet is not locked (nothing that others share is:
// not its folder): its new file gets the name only if the name is still free
// (rename without replacing), and when the name appeared meanwhile, that file
// is locked and replaced as any existing target is, with a note.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The target of an edit, locked. The lock goes when the object does (or when
// the process ends, however it ends: the kernel drops it).
struct LockedTarget {
  std::string given;  // the name as given, for messages
  std::string path;   // the file that is replaced, links followed
  bool exists = false;
  int fd = -1;        // the descriptor that holds the lock; -1 for a new file
  double wait = 0;    // how long to wait for the lock of a file that appears meanwhile

  LockedTarget() = default;
  LockedTarget(const LockedTarget&) = delete;
  LockedTarget& operator=(const LockedTarget&) = delete;
  ~LockedTarget();
};

// Locks the target `given` for an edit, waiting at most waitSeconds for
// another edit that holds it. Under the lock, temporary files that an edit
// which did not finish left beside the target are removed, each with a note
// (the temporary file of a running edit is locked by it, and kept). A target
// that does not exist is not locked. Returns kExitOk, or kExitOutput after
// its message: a target that is not a regular file or that may not be
// followed, a lock that another edit held all the while.
int LockTarget(const std::string& given, double waitSeconds, LockedTarget* target);

// Replaces the locked target by `bytes`. Returns kExitOk, or kExitOutput
// after its message (the target as it was).
int ReplaceLockedTarget(const LockedTarget& target, const std::vector<uint8_t>& bytes);

// Writes `bytes` to standard output, the one checked stream of Output():
// a write that fails ends the run with status 5.
int WriteToStandardOutput(const std::vector<uint8_t>& bytes);

// The same for contents that are written rather than held, so that the
// file's bytes need never be in memory: write(fd, reason) writes them to the
// temporary file and returns kExitOk, or the status to end with and *reason
// for the message.
using FileContents = std::function<int(int fd, std::string* reason)>;
int ReplaceLockedTarget(const LockedTarget& target, const FileContents& write);

// The prefix of the temporary files made beside the target:
// ".NAME.paktool-XXXXXX" for a target NAME.
std::string TemporaryPrefix(const std::string& name);

// How long an edit waits for another one's lock unless --wait says.
constexpr double kDefaultWaitSeconds = 10;

// The many-file form, for new files rather than edits (no lock): files
// written into one folder, each whole or not at all. Every file goes to a
// temporary name in the folder first (written on all cores); one flush of
// the file system puts them all on disk (a flush per file costs more than
// the rest of the run), and only then does each get its own name. The
// folder is made when it is not there yet (its parent must be).
struct FolderFile {
  std::string name;                   // a plain name inside the folder
  // Writes its contents; may run on any thread. False (errno set) when the
  // contents could not be made: the file is then not given its name.
  std::function<bool(FILE*)> write;
  int error = 0;                      // after the run: 0 when it has its name, else an errno value
};

// Without `replace`, a name that exists is kept (that file's error is
// EEXIST). Returns false with *error set when the folder could not be made,
// opened or flushed: then no file has been given its name (files[i].error
// still says why one could not even be written).
bool WriteFilesAtomically(const std::string& dir, std::vector<FolderFile>* files, bool replace, std::string* error);
