// Work on a block that looks at a part of it only: the checks and the map
// read the descriptor segment and what its offsets name, a few hundred
// kilobytes at most, in a block that may hold hundreds of megabytes more.
#pragma once

#include <cstddef>
#include <functional>

#include "format/byte_reader.h"
#include "paktool/pak_input.h"

// The bytes of a block read from the file at first; a block no larger is
// loaded whole. Its fixed records and all that a 16-bit offset or count can
// name lie inside.
constexpr size_t kBlockReachWindow = size_t{2} << 20;

// Runs work over the block of p as the file holds it (cut where the file
// ends), with only the bytes work reads in memory. A block larger than the
// window is given at its full size in a mapping of its own, of which only
// the window is read from the file; the rest is left untouched. When work
// read past what was read (the kernel tells which pages of the mapping were
// ever looked at), the window is doubled (the bytes read are kept, the next
// ones read) and work runs again from the start: work must begin afresh
// each time it is called. False when the
// file could not be read (said on standard error, as LoadBlock says it);
// work is then not called.
bool WithBlockReach(const PakInput& in, const PakInputPrinter& p, const std::function<void(ByteSpan)>& work,
                    size_t window = kBlockReachWindow);
