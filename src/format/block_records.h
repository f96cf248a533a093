// The fixed records of a device data block, the same in every layout: the
// head of a UI block, a UI entry and a constraint record. Described once in
// block_records.def, which gives their readers, writers and sizes.
#pragma once

#include <cstdint>

#include "format/byte_reader.h"
#include "format/fixed_record.h"

struct UiEntry {
  uint16_t ofsOption;       // option keyword, plain; 0 = none
  uint16_t ofsTransString;  // its translation, plain; 0 = none
  uint16_t ofsValue;        // invocation code, encoded; 0 = none
};

// A UI block: its stored head and where its entries lie.
struct UiBlock {
  uint32_t position;  // of its head within the block list
  uint16_t ofsUIName;
  uint16_t ofsUITransString;
  uint16_t usOrderDep;
  uint16_t usDisplayOrder;
  uint16_t usUILocation;
  uint16_t usSelectType;
  uint8_t ucGroupType;
  uint8_t ucPanelID;
  uint16_t usDefaultEntry;
  uint16_t usNumOfEntries;  // as stored
  ByteSpan entries;         // the entry bytes that the list holds, at most 6 * usNumOfEntries

  // Entries that lie wholly inside the list: usNumOfEntries for a sound block.
  uint32_t EntryCount() const;
  UiEntry Entry(uint32_t k) const;  // k below EntryCount()
  // Whether bit k of a constraint mask names an entry of this block: only
  // entries 0 to 31 can be named, and only those the block has.
  bool Selects(uint32_t bOption, uint32_t k) const {
    return k < 32 && k < EntryCount() && (bOption >> k & 1u) != 0;
  }
  // The bound of a loop over k for Selects: min(32, EntryCount()).
  uint32_t SelectableEntries() const { return EntryCount() < 32 ? EntryCount() : 32; }
};

struct UIC_ENTRY {
  uint16_t ofsUIBlock;  // a block index, not a byte offset
  uint32_t bOption;     // bit k names entry k of that block
};
struct UIC {
  UIC_ENTRY uicEntry1;
  UIC_ENTRY uicEntry2;
};

#define FIXED_RECORD_LIST "format/block_records.def"
#include "format/fixed_record_expand.h"

constexpr uint32_t kUiBlockHeadSize = kRecordSize<UiBlock>;
constexpr uint32_t kUiEntrySize = kRecordSize<UiEntry>;
constexpr uint32_t kUicRecordSize = kRecordSize<UIC>;

inline uint32_t UiBlock::EntryCount() const { return static_cast<uint32_t>(entries.size / kUiEntrySize); }
