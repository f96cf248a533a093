// The three formatted renderings of a loaded block. Each reads the block
// only through UnpackDescriptor and the walks of format/walk.h, writes to out,
// and never fails: a damaged item degrades only itself.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "format/build_profile.h"
#include "format/byte_reader.h"
#include "format/pak_records.h"

// Action V: every stored field under its structure name.
void ShowStructure(FILE* out, const PrinterEntry& entry, ByteSpan block, const BuildProfile& profile);
// Action R: a labelled report.
void ShowReadable(FILE* out, const PrinterEntry& entry, ByteSpan block, const BuildProfile& profile);
// Action P: a PPD 4.3 listing.
void WritePpdListing(FILE* out, ByteSpan block, const BuildProfile& profile);

// What another writer of the listing's form (paktool extract) writes in
// place of the listing's own lines or beside them; each hook that is unset
// leaves the listing as action P writes it.
struct PpdListingHooks {
  // In place of the printer's names (*Product to *NickName, every one
  // ofsPrName) and of the *PCFileName line.
  std::function<void(FILE*)> names;
  // After the features, before the page lines.
  std::function<void(FILE*)> features;
  // In place of the default page name on the *DefaultImageableArea and
  // *DefaultPaperDimension lines.
  std::optional<std::string> defaultImageableArea, defaultPaperDimension;
  // Before the UI block at `index` of the walk (outside its *OpenUI).
  std::function<void(FILE*, size_t index)> beforeBlock;
  // After the last UI block.
  std::function<void(FILE*)> afterBlocks;
};
void WritePpdListing(FILE* out, ByteSpan block, const BuildProfile& profile, const PpdListingHooks& hooks);
