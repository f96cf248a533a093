// Splitting a loaded block into its parts. The three formatted views all
// start here and read the block only through what this gives them.
#pragma once

#include <cstdint>
#include <vector>

#include "format/byte_reader.h"
#include "format/layout.h"

struct UnpackedDescriptor {
  DESPPD des{};                    // the fixed part, by the build's layout
  std::vector<uint8_t> blockList;  // private copy of the UI block list
  std::vector<uint8_t> uicList;    // private copy of the constraint records
  ByteSpan infoSegment;            // inside the loaded block; valid while it lives
  uint32_t cbDescriptorSegment = 0;  // DESPPD + usBlockListSize + 12 * usNumOfUICs

  ByteSpan BlockList() const { return ByteSpan{blockList.data(), blockList.size()}; }
  ByteSpan UicList() const { return ByteSpan{uicList.data(), uicList.size()}; }
};

// Unpacks block by the layout. The copies hold the bytes that the descriptor
// names as far as the block holds them: a descriptor that claims more than
// the block has leaves the fields beyond its end at 0, the lists cut short
// and the information segment empty. A copy that cannot be allocated stays
// empty, and every walk then sees an empty list.
UnpackedDescriptor UnpackDescriptor(ByteSpan block, Layout layout);

// ulDataSize less the size of the descriptor segment; negative when the
// descriptor claims more bytes than the block has.
inline int64_t InformationSegmentSize(uint32_t ulDataSize, const UnpackedDescriptor& ud) {
  return static_cast<int64_t>(ulDataSize) - static_cast<int64_t>(ud.cbDescriptorSegment);
}
