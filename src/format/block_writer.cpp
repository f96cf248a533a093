/*
 * Builds stored blocks by appending to byte vectors, taking counts and sizes as given.
 */
#include "format/block_writer.h"

void AppendUiBlock(std::vector<uint8_t>& list, const UiBlock& head, const std::vector<UiEntry>& entries) {
  AppendRecord(list, head);
  for (const UiEntry& e : entries) AppendRecord(list, e);
}

std::vector<uint8_t> WriteDeviceData(const DESPPD& d, Layout layout, ByteSpan blockList, ByteSpan uicList,
                                     ByteSpan infoSegment) {
  // Sized, not merely reserved: WriteDesppd fills these bytes in place, and the parts are appended
  // behind them.
  std::vector<uint8_t> out(DesppdSize(layout));
  out.reserve(out.size() + blockList.size + uicList.size + infoSegment.size);
  WriteDesppd(d, layout, out.data());
  for (ByteSpan part : {blockList, uicList, infoSegment}) out.insert(out.end(), part.data, part.data + part.size);
  return out;
}
