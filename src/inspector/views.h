// The three formatted renderings of a loaded block. Each reads the block
// only through UnpackDescriptor and the walks of format/walk.h, writes to out,
// and never fails: a damaged item degrades only itself.
#pragma once

#include <cstdio>

#include "format/build_profile.h"
#include "format/byte_reader.h"
#include "format/pak_records.h"

// Action V: every stored field under its structure name.
void ShowStructure(FILE* out, const PrinterEntry& entry, ByteSpan block, const BuildProfile& profile);
// Action R: a labelled report.
void ShowReadable(FILE* out, const PrinterEntry& entry, ByteSpan block, const BuildProfile& profile);
// Action P: a PPD 4.3 listing.
void WritePpdListing(FILE* out, ByteSpan block, const BuildProfile& profile);
