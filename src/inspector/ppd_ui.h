// Pieces of the PPD listing (action P) that its two source files share: the
// form of a translation text, and the user-interface part (the constraint
// lines and one group per UI block).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/byte_reader.h"
#include "format/unpack.h"
#include "format/walk.h"

// A translation as the listing writes it after the '/': every byte below
// 0x20, 0x7F, ':' and '<' as <XX>, which PPD readers decode in translations;
// any other byte, high bytes included, as it is. Raw, a ':' would end the
// translation and a control byte the line.
std::string PpdTranslation(std::string_view text);

// One "*UIConstraints:" line for every pair of an entry selected in the first
// block of a constraint record and one selected in the second, by entry of
// the first block and then of the second. `blocks` is the walk of the UI
// block list (WalkUiBlocks); a record that names a block the walk did not
// reach writes nothing for that block.
void WritePpdConstraints(FILE* out, const UnpackedDescriptor& ud, const std::vector<UiBlock>& blocks, ByteSpan info);

// One group per UI block, in list order: OpenUI, OrderDependency, the
// default, the options, CloseUI and a blank line. Every "PageSize" block
// takes defaultPageName as its default. Decoded option values and the
// resolution text go through `scratch`. beforeBlock, when set, writes before
// each block's OpenUI.
void WritePpdUiBlocks(FILE* out, const UnpackedDescriptor& ud, const std::vector<UiBlock>& blocks, ByteSpan info,
                      std::string& scratch, std::string_view defaultPageName,
                      const std::function<void(FILE*, size_t)>& beforeBlock = {});
