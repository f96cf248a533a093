// Writing a device data block: the stored descriptor, the UI block list, the
// constraint list and the information segment, one after another. The PPD
// compiler and the test builder both assemble their blocks here; neither
// knows a record's byte positions.
#pragma once

#include <cstdint>
#include <vector>

#include "format/byte_reader.h"
#include "format/layout.h"
#include "format/block_records.h"

// Appends a UI block to a UI block list: its head as given (usNumOfEntries
// as it is to be stored, which may differ from entries.size()), then its
// entries. head.position and head.entries are not stored.
void AppendUiBlock(std::vector<uint8_t>& list, const UiBlock& head, const std::vector<UiEntry>& entries);

// The block: d in the layout's stored form, then the three parts as they
// are. The descriptor's counts and sizes are stored as d has them.
std::vector<uint8_t> WriteDeviceData(const DESPPD& d, Layout layout, ByteSpan blockList, ByteSpan uicList,
                                     ByteSpan infoSegment);
