// A map of a PAK file: every record, field, string and table that paktool
// knows, as a tree of byte regions. Each region carries the JSON Pointer of
// the same item in the document of `paktool json`, its name as the driver
// names it, its value as that document gives it, and the kind of thing it
// is. The record lists of the .def files and the descriptor's field table
// drive it; `paktool html` draws it and `paktool dump --annotate` writes it
// beside the table's rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paktool/findings.h"
#include "paktool/pak_input.h"

// What a region is; the page and the coloured dump colour by it.
enum class RegionKind : uint8_t {
  kFile,        // the whole file: bytes only it holds are claimed by nothing
  kHeader,      // the header and its fields
  kDirectory,   // the directory, its records and their fields
  kBlock,       // a printer's block
  kSegment,     // the descriptor or information segment (bytes only it holds are claimed by nothing inside)
  kDescriptor,  // DESPPD, its sub-blocks and fields
  kUiBlock,     // a UI block's head and its fields
  kUiEntry,     // a UI entry and its fields
  kConstraint,  // a constraint record and its fields
  kString,      // a text of the information segment
  kTable,       // the tables of the information segment, their records and fields
  kFinding,     // a finding of check; claims no bytes
};
// "file", "header", ...: the page's class names and the legend's words.
const char* RegionKindName(RegionKind kind);

enum RegionFlags : uint8_t {
  kRegionGroup = 1,    // groups items; its path is none of json's document
  kRegionSparse = 2,   // its bytes are its children's, not the span from offset to offset + length
  kRegionNoClaim = 4,  // marks a place and claims no byte (a finding)
  kRegionRecord = 8,   // a record: shown as `name "value"`, a field as `name = value`
  kRegionText = 16,    // the value is a text (shown in double quotes)
};

struct Region {
  int32_t parent;      // index of the region that holds it in the tree; -1 for the file
  std::string path;    // JSON Pointer into json's document ("" for the file)
  std::string name;    // "iResDpi", "pBlockList[3]", "szPrinterName"
  std::string value;   // as json gives it, UTF-8; may be empty
  uint64_t offset;     // from the start of the file
  uint64_t length;     // bytes; cut to the file's end
  RegionKind kind;
  uint8_t flags;
  int32_t finding = -1;  // for kFinding: its index in FileMap::findings
};

struct FileMap {
  std::vector<Region> regions;   // in tree order: every region after the one that holds it
  std::vector<Finding> findings; // of check, for the whole file
};

// The map of the file and of the chosen printers (indices into in.printers,
// in the order json's document gives them): the header, the whole
// directory, and the blocks of those printers.
FileMap MapFile(const PakInput& in, const std::vector<size_t>& chosen);

// The map a piece at a time, each piece as MapFile makes it, for a reader
// that goes through the file in offset order and holds a piece at a time
// (dump's annotated table). A piece's regions are in tree order; a parent
// indexes into the same list, and -1 stands for the region that holds the
// piece in MapFile's tree (the file, or for a directory record the
// directory). Findings are not mapped.
// The header and its fields.
std::vector<Region> MapHeader(const PakInput& in);
// The directory's region alone.
Region MapDirectoryGroup(const PakInput& in);
// Directory record `index` and its fields; docIndex: its printer's place in
// json's document, if it has one.
std::vector<Region> MapDirectoryRecord(const PakInput& in, size_t index, std::optional<size_t> docIndex);
// The block of printer `index`, docIndex its place in json's document: the
// printer's region and everything under it.
std::vector<Region> MapPrinterBlock(const PakInput& in, size_t docIndex, size_t index);

// The shown form of a region: `name = value` for a field (`name = "text"`
// for a text), `name "text"` for a record that has a text, `name (count)`
// for one that counts its members, the name alone for one without a value.
std::string RegionLine(const Region& r);
