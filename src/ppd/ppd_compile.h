// Compiling one PPD model into one printer's device data block, and writing
// a PAK file of several such blocks.
//
// What the block cannot hold is a loss: a constraint on a choice past the
// 32 that a mask names, on an option that is no UI option or on a choice an
// option lacks; a default that the listing could not name back; a text that
// starts past the reach of its 16-bit offset; a value wider than its field;
// a page size that PageSize does not list; the "Custom" choice of a custom
// option (other than the custom page size), whose parameters have no field;
// a translation with a character that code page 850, the driver's, lacks
// (translations are stored in that code page). Without `lossy` a printer
// with a loss is not compiled; with it the item is left out (or cut to its
// field) and compiling goes on. Either way every loss is reported.
//
// Notes report what the block keeps in another form than the PPD: numbers
// that the block stores as whole numbers (page dimensions, order
// dependencies, which are also at least 1), and PPD items that the profile
// has no field for at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/layout.h"
#include "ppd/ppd_model.h"

namespace ppdtool {

struct Loss {
  std::string kind;  // a short class, the same for every loss of its sort
  std::string text;  // what is lost, and why
};

struct CompiledPrinter {
  std::string name;  // for the printer directory
  std::vector<uint8_t> block;
  std::vector<Loss> losses;
  std::vector<std::string> notes;
  bool compiled = false;  // block holds the printer (no loss, or lossy)
};

// `fallbackName` names the printer when the PPD has neither *ShortNickName,
// *ModelName nor *NickName.
CompiledPrinter CompilePrinter(const Model& model, Layout layout, bool lossy, const std::string& fallbackName);

// Order dependencies as the block stores them: whole numbers from 1 on
// (usOrderDep holds one less). Fractions are rounded, values below 1 become 1.
int32_t StoredOrder(float order);
// Page dimensions and custom page size limits as the block stores them.
int32_t StoredDimension(float points);

struct PakPrinter {
  std::string name;
  std::vector<uint8_t> block;
};
// Header, directory and the blocks, for the signature of a profile.
std::vector<uint8_t> BuildPakFile(const BuildProfile& profile, const std::vector<PakPrinter>& printers);

const BuildProfile* ProfileByName(const std::string& name);

}  // namespace ppdtool
