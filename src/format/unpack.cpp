#include "format/unpack.h"

#include <new>

#include "format/block_records.h"

namespace {

// The copy of `n` bytes at `pos`, as far as the block holds them.
std::vector<uint8_t> CopyOut(ByteSpan block, int64_t pos, uint64_t n) {
  ByteSpan part = block.Sub(pos, n);
  try {
    return std::vector<uint8_t>(part.data, part.data + part.size);
  } catch (const std::bad_alloc&) {
    return {};  // an absent copy reads as an empty list
  }
}

}  // namespace

UnpackedDescriptor UnpackDescriptor(ByteSpan block, Layout layout) {
  UnpackedDescriptor ud;
  ReadDesppd(block, layout, &ud.des);
  const uint32_t fixed = DesppdSize(layout);
  const uint32_t cbBlockList = ud.des.stUIList.usBlockListSize;
  const uint32_t cbUics = kUicRecordSize * ud.des.stUICList.usNumOfUICs;
  ud.blockList = CopyOut(block, fixed, cbBlockList);
  ud.uicList = CopyOut(block, int64_t{fixed} + cbBlockList, cbUics);
  ud.cbDescriptorSegment = fixed + cbBlockList + cbUics;
  ud.infoSegment = block.Sub(ud.cbDescriptorSegment);
  // The stored addresses mean nothing here; the copy holds where the parts are now.
  ud.des.stUIList.pBlockList = 0;
  ud.des.stUICList.puicBlockList = 0;
  ud.des.pInfoSegment = 0;
  return ud;
}
