// Writing a file whole or not at all. The bytes go to a temporary file in
// the target's folder, which is flushed and synced, given the mode (and,
// where allowed, the owner) of the file it replaces, and renamed over the
// target; then the folder is synced, so that the rename itself survives a
// crash. On any failure the temporary file is removed and the target is left
// as it was. A target that is a symbolic link is written through the link:
// the file it points to is replaced, the link stays.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Returns false with *error set to the reason ("No space left on device", ...)
// when the file could not be written.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The prefix of the temporary files WriteFileAtomically makes beside the
// target: ".NAME.paktool-XXXXXX" for a target NAME.
std::string TemporaryPrefix(const std::string& name);

// The many-file form: files written into one folder, each whole or not at
// all. Every file goes to a temporary name in the folder first (written on
// all cores); one flush of the file system puts them all on disk (a flush
// per file costs more than the rest of the run), and only then does each
// get its own name. The folder is made when it is not there yet (its
// parent must be).
struct FolderFile {
  std::string name;                   // a plain name inside the folder
  std::function<void(FILE*)> write;   // writes its contents; may run on any thread
  int error = 0;                      // after the run: 0 when it has its name, else an errno value
};

// Without `replace`, a name that exists is kept (that file's error is
// EEXIST). Returns false with *error set when the folder could not be made,
// opened or flushed: then no file has been given its name (files[i].error
// still says why one could not even be written).
bool WriteFilesAtomically(const std::string& dir, std::vector<FolderFile>* files, bool replace, std::string* error);
