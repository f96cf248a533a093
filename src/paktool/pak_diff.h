// What changed between two printers: their blocks compared by meaning, item
// by item, as paktool json shows them. Offsets are followed to what they
// point to, never compared as numbers, so that a text that grows makes no
// later field differ; the lists are matched by keyword.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/layout.h"
#include "paktool/pak_input.h"

struct Difference {
  enum Kind : uint8_t { Changed, Added, Removed };
  Kind kind = Changed;
  // As the line names it: "sDefaultDuplex", "UI Duplex: default", "UI InputSlot".
  std::string path;
  // The JSON Pointer of the item in paktool json's document of A, or of B
  // for what only B holds.
  std::string pointer;
  // Changed: the two values. Added and Removed: the item as the line names
  // it, in `now` or in `old`.
  nlohmann::ordered_json old, now;
  std::optional<uint64_t> offsetA, offsetB;  // file offsets of the item
};

// One printer of an open file whose layout is known.
struct DiffSide {
  const PakInput& in;
  size_t index;  // into in.printers
};

struct DiffOptions {
  // The stored values that differ as well: every descriptor field, and the
  // directory's offset and size.
  bool bytes = false;
  // Whether B's directory record is one of a file: not for a printer
  // compiled in memory, whose flags and offset nothing gave.
  bool directoryB = true;
};

// The differences between two printers, in the order of json's document:
// directory record, descriptor fields, strings, UI blocks, constraints,
// tables. Fields that only one of the two layouts stores are left out (the
// caller names them once).
std::vector<Difference> DiffPrinters(const DiffSide& a, const DiffSide& b, const DiffOptions& options);

// The descriptor fields that layout a stores and layout b does not.
std::vector<const DesFieldInfo*> FieldsOnlyIn(Layout a, Layout b);

// A value as a line shows it: texts as JSON strings, null as "(none)",
// lists in brackets.
std::string ShowValue(const nlohmann::ordered_json& v);

// One difference as a line of diff shows it, without the printer:
// "PATH: OLD -> NEW", "PATH: + ITEM", "PATH: - ITEM".
std::string DifferenceLine(const Difference& d);

// "~" and "/" escaped for a JSON Pointer.
std::string PointerToken(std::string_view name);
