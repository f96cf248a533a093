// Writing a file whole or not at all. The bytes go to a temporary file in
// the target's folder, which is flushed and synced, given the mode (and,
// where allowed, the owner) of the file it replaces, and renamed over the
// target; then the folder is synced, so that the rename itself survives a
// crash. On any failure the temporary file is removed and the target is left
// as it was. A target that is a symbolic link is written through the link:
// the file it points to is replaced, the link stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Returns false with *error set to the reason ("No space left on device", ...)
// when the file could not be written.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// The prefix of the temporary files WriteFileAtomically makes beside the
// target: ".NAME.paktool-XXXXXX" for a target NAME.
std::string TemporaryPrefix(const std::string& name);
