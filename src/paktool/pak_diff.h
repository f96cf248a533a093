// What changed between two printers: their blocks compared by meaning, item
// by item, as paktool json shows them. Offsets are followed to what they
// point to, never compared as numbers, so that a text that grows makes no
// later field differ; the lists are matched by keyword.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/layout.h"
#include "paktool/pak_input.h"

struct Difference {
  enum Kind : uint8_t {
    Changed,
    Added,
    Removed,
    Renamed,  // a printer whose name changed beyond the case of its letters
  };
  Kind kind = Changed;
  // As the line names it: "sDefaultDuplex", "UI Duplex: default", "UI InputSlot".
  std::string path;
  // The JSON Pointers of the item in paktool json's documents of A and of
  // B; empty where that file lacks the item.
  std::string pointerA, pointerB;
  // The values there as json gives them; null in the file that lacks the
  // item. An order: the keys of the items in each file's order.
  nlohmann::ordered_json old, now;
  // Where the line shows other values than json's: a default as its
  // entry's keyword where json holds the entry's number, a table's item as
  // the list of its values.
  bool shownApart = false;
  nlohmann::ordered_json shownOld, shownNow;
  // What json holds as a number that stands for a word or a text, beside
  // the value in --json as "old" + beside and "new" + beside: "Keyword" for
  // an entry's number or a code's word, "Text" for an offset's text,
  // "Signature" for a layout.
  const char* beside = nullptr;
  nlohmann::ordered_json oldBeside, nowBeside;
  // Added and Removed: the item as the line shows it after "+ " or "- ".
  std::string shown;
  // Said after the values on the line: " (signature ... -> ...)".
  std::string note;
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
// "PATH: OLD -> NEW", "PATH: + ITEM", "PATH: - ITEM"; with color, what A
// holds red and what B holds green. (diff writes a rename as a line of
// its own, with both printers' names.)
std::string DifferenceLine(const Difference& d, bool color = false);

// "~" and "/" escaped for a JSON Pointer.
std::string PointerToken(std::string_view name);

// The unified diff of two texts, line by line, as diff -u writes it: the
// lines "--- labelA" and "+++ labelB", then each hunk's "@@ -l,n +l,n @@"
// and its lines with `context` lines of context around each change. Empty
// when the texts are equal. A text that does not end in a newline has its
// last line marked "\ No newline at end of file".
std::string UnifiedDiff(std::string_view labelA, std::string_view labelB, std::string_view a, std::string_view b,
                        int context = 3);
