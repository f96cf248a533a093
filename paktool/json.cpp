// paktool json: one file's contents as one JSON document, for scripts. The
// document is made and written by nlohmann-json; doc/paktool-json.md
// describes it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devdata/decode.h"
#include "devdata/unpack.h"
#include "devdata/walk.h"
#include "paktool/commands.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"
#include "paktool/options.h"
#include "paktool/parallel.h"
#include "paktool/pak_input.h"

using nlohmann::ordered_json;

namespace {
// Every text is UTF-8 by construction but the path; a byte that is not is
// written as U+FFFD rather than failing the document.
constexpr auto kReplaceBadUtf8 = ordered_json::error_handler_t::replace;
}  // namespace

namespace {

// The command-line test checks that this text begins with "Usage: paktool json [OPTION]...", so
// the first line has to keep that form.
constexpr char kHelp[] =
    "Usage: paktool json [OPTION]... FILE [PRINTER]...\n"
    "Write the contents of a PAK file as one JSON document on standard output:\n"
    "the file's header and layout, and per printer (all, or those named) its\n"
    "directory record, every stored descriptor field with its file offset and\n"
    "value, the decoded strings, UI blocks, constraints, tables and the findings\n"
    "of check. Texts are UTF-8, converted from code page 850.\n"
    "\n"
    "  -l, --layout NAME  read the blocks as kestrel, plover or bittern\n"
    "      --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "A FILE of '-' is standard input.\n";

// Two upper-case digits for each byte with nothing between them. The loop variable is unsigned so
// that a byte from 0x80 up gives a table index of 0 to 15: 0xE9 becomes "E9", where a signed char
// could shift to a negative index.
std::string HexBytes(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

// A text under key; one that holds bytes outside printable ASCII also
// carries them in hexadecimal under key + "Hex".
void PutText(ordered_json& j, const std::string& key, std::string_view bytes) {
  j[key] = Cp850ToUtf8(bytes);
  // The second key appears only when needed, so its absence tells a script that the text is plain
  // ASCII. The byte 0x82 under "name" gives "name": "é" and "nameHex": "82".
  if (!PrintableAscii(bytes)) j[key + "Hex"] = HexBytes(bytes);
}

// The type names that Fields writes beside each value. A32 is written as "u32", so a script sees
// it as a plain unsigned number.
const char* DesTypeName(DesType t) {
  switch (t) {
    case DesType::S16: return "s16";
    case DesType::U16: return "u16";
    case DesType::S32: return "s32";
    case DesType::A32: return "u32";
  }
  // Reached only by a value that is none of the cases above; it keeps the function from ending
  // without a result.
  return "";
}

// The finding's index is left out because its place in the document says it: CmdJson puts findings
// with a negative index at file level, and PrinterJson puts the others under their printer.
ordered_json FindingJson(const Finding& f) {
  ordered_json j;
  j["severity"] = SeverityName(f.severity);
  j["offset"] = f.offset;
  PutText(j, "record", f.record);
  PutText(j, "found", f.found);
  PutText(j, "fits", f.fits);
  return j;
}

// Everything needed to describe one printer's block. PrinterJson must set info, infoBase and
// blocks from ud before it calls a method, since they start out empty. p is a reference, so the
// PakInput has to outlive the object. The methods share scratch as their decoding buffer, so an
// object must stay on one thread.
struct PrinterDoc {
  const PakInputPrinter& p;
  Layout layout;
  UnpackedDescriptor ud;
  ByteSpan info;
  uint64_t infoBase;
  std::vector<UiBlock> blocks;
  std::string scratch;

  // A string of the information segment: its file offset and text; absent
  // (null) where the offset lies outside the segment.
  ordered_json Text(int64_t ofs, bool encoded) {
    ordered_json j;
    // A negative offset is reported as the start of the segment; cast as it is, it would wrap to a
    // huge unsigned number. The check below then gives it a null text.
    j["offset"] = infoBase + static_cast<uint64_t>(ofs < 0 ? 0 : ofs);
    if (!info.Has(ofs, 1)) {
      j["text"] = nullptr;
      return j;
    }
    if (encoded) {
      DecodeString(info.Sub(ofs), scratch);
      PutText(j, "text", scratch);
    } else {
      // The result can be dereferenced here because the Has check above has already turned away an
      // offset outside the segment.
      PutText(j, "text", *ReadCString(info, ofs));
    }
    return j;
  }

  // Reads the descriptor again from the block rather than using ud.des, so that the values are
  // those stored in the file.
  ordered_json Fields() {
    DESPPD stored;
    ReadDesppd(p.block, layout, &stored);  // the run-time addresses as stored, too
    ordered_json j = ordered_json::object();
    for (size_t i = 0; i < kDesFieldCount; ++i) {
      const DesFieldInfo& f = kDesFields[i];
      const int32_t pos = DesFieldPosition(layout, f);
      // A negative position leaves the field out of the object, so which keys appear depends on
      // the layout. The test also has to come before the cast to unsigned below.
      if (pos < 0) continue;
      ordered_json v;
      v["offset"] = p.ulDataOffset + static_cast<uint64_t>(pos);
      v["type"] = DesTypeName(f.type);
      v["value"] = f.get(stored);
      // Written only when it is false: a field without "inBlock" lies wholly inside the block. A
      // field that runs past the end keeps its offset and value but carries this mark.
      if (!p.block.Has(pos, DesTypeWidth(f.type))) v["inBlock"] = false;
      j[f.name] = std::move(v);
    }
    return j;
  }

  ordered_json Strings() {
    // The descriptor's string offsets, each read as the views read it.
    ordered_json j = ordered_json::object();
    for (size_t i = 0; i < kDesStringCount; ++i) {
      const DesString& s = kDesStrings[i];
      if (!HasDesField(layout, s.field)) continue;
      // The offset is taken as a signed 16-bit number whatever type the field has, so a stored
      // 65535 is tested as -1.
      const int16_t ofs = static_cast<int16_t>(Des(s.field).get(ud.des));
      if (!DesStringPresent(s, ofs)) continue;
      const bool encoded = s.kind == TextKind::Encoded;
      // A string that counts as present but points outside the segment still gets its entry, with
      // a null text, so a script can tell it from a string that is not there.
      ordered_json t = Text(ofs, encoded);
      t["encoded"] = encoded;
      j[Des(s.field).name] = std::move(t);
    }
    return j;
  }

  // A UI text under key, as a plain string: its file offset is that of the
  // information segment plus the ofs... field beside it. null for offset 0
  // and for an offset outside the segment.
  void UiText(ordered_json& j, const char* key, uint16_t ofs, bool encoded) {
    // Offset 0 means no text here, although it lies inside a segment that is not empty, so it is
    // tested apart from the range check. Text has no such rule; its callers decide beforehand
    // whether an offset counts.
    if (ofs == 0 || !info.Has(ofs, 1)) {
      j[key] = nullptr;
    } else if (encoded) {
      DecodeString(info.Sub(ofs), scratch);
      PutText(j, key, scratch);
    } else {
      PutText(j, key, *ReadCString(info, ofs));
    }
  }

  ordered_json UiBlocks() {
    // The block list starts straight after the DESPPD structure, whose size depends on the layout.
    // The blocks' positions count from there, not from the start of the printer's data.
    const uint64_t listBase = p.ulDataOffset + DesppdSize(layout);
    ordered_json list = ordered_json::array();
    for (size_t k = 0; k < blocks.size(); ++k) {
      const UiBlock& b = blocks[k];
      ordered_json j;
      j["index"] = k;
      j["offset"] = listBase + b.position;
      j["ofsUIName"] = b.ofsUIName;
      j["ofsUITransString"] = b.ofsUITransString;
      j["usOrderDep"] = b.usOrderDep;
      j["usDisplayOrder"] = b.usDisplayOrder;
      j["usUILocation"] = b.usUILocation;
      j["usSelectType"] = b.usSelectType;
      j["ucGroupType"] = b.ucGroupType;
      j["ucPanelID"] = b.ucPanelID;
      j["usDefaultEntry"] = b.usDefaultEntry;
      j["usNumOfEntries"] = b.usNumOfEntries;
      UiText(j, "name", b.ofsUIName, false);
      UiText(j, "translation", b.ofsUITransString, false);
      ordered_json entries = ordered_json::array();
      // The loop goes by EntryCount(), while usNumOfEntries above is written as stored. Scripts
      // should take the length of the array, not that field, as the number of entries listed.
      for (uint32_t i = 0; i < b.EntryCount(); ++i) {
        const UiEntry e = b.Entry(i);
        ordered_json ej;
        // Entries follow the block's head at a fixed size, so entry 2 starts two entry sizes after
        // it. The uint64_t factor keeps the product in 64 bits.
        ej["offset"] = listBase + b.position + kUiBlockHeadSize + uint64_t{kUiEntrySize} * i;
        ej["ofsOption"] = e.ofsOption;
        ej["ofsTransString"] = e.ofsTransString;
        ej["ofsValue"] = e.ofsValue;
        UiText(ej, "keyword", e.ofsOption, false);
        UiText(ej, "translation", e.ofsTransString, false);
        UiText(ej, "value", e.ofsValue, true);
        entries.push_back(std::move(ej));
      }
      j["entries"] = std::move(entries);
      list.push_back(std::move(j));
    }
    return list;
  }

  // For the names in the constraint pairs. Unlike PutText it adds no "Hex" key, so a pair holds
  // just its four texts.
  std::string Name(uint16_t ofs) { return Cp850ToUtf8(::UiName(info, ofs)); }

  ordered_json Constraints() {
    // The constraint records follow the UI block list, so its stored size is added to the base
    // that UiBlocks uses.
    const uint64_t listBase = p.ulDataOffset + DesppdSize(layout) + ud.des.stUIList.usBlockListSize;
    ordered_json list = ordered_json::array();
    for (uint32_t i = 0; i < UicCount(ud); ++i) {
      const UIC r = UicAt(ud, i);
      ordered_json j;
      j["offset"] = listBase + uint64_t{kUicRecordSize} * i;
      j["uicEntry1"] = {{"ofsUIBlock", r.uicEntry1.ofsUIBlock}, {"bOption", r.uicEntry1.bOption}};
      j["uicEntry2"] = {{"ofsUIBlock", r.uicEntry2.ofsUIBlock}, {"bOption", r.uicEntry2.bOption}};
      // The pairs that the PPD listing writes as *UIConstraints lines.
      ordered_json pairs = ordered_json::array();
      // Each pair joins an entry selected in the first block with one selected in the second: two
      // entries against three give six pairs. If either block is not found, the record is still
      // listed with its stored numbers, and its "pairs" is empty.
      const UiBlock* a = ConstraintBlock(blocks, r.uicEntry1.ofsUIBlock);
      const UiBlock* b = ConstraintBlock(blocks, r.uicEntry2.ofsUIBlock);
      if (a != nullptr && b != nullptr)
        for (uint32_t k = 0; k < a->SelectableEntries(); ++k)
          if (a->Selects(r.uicEntry1.bOption, k))
            for (uint32_t l = 0; l < b->SelectableEntries(); ++l)
              if (b->Selects(r.uicEntry2.bOption, l))
                pairs.push_back({{"block1", Name(a->ofsUIName)},
                                 {"option1", Name(a->Entry(k).ofsOption)},
                                 {"block2", Name(b->ofsUIName)},
                                 {"option2", Name(b->Entry(l).ofsOption)}});
      j["pairs"] = std::move(pairs);
      list.push_back(std::move(j));
    }
    return list;
  }

  // Adds five arrays straight to the printer's object. Each key is written even when its table is
  // empty, so a script need not test for it.
  void Tables(ordered_json& j) {
    const DESPPD& d = ud.des;
    ordered_json res = ordered_json::array();
    if (d.desItems.ResList.uResOffset > 0)
      for (int32_t i = 0; i < d.desItems.ResList.uNumOfRes; ++i) {
        int16_t dpi;
        // The stored count is only an upper limit: the list ends at the first entry that cannot be
        // read, so a count too large for the segment does not make up entries.
        if (!ResolutionAt(info, d.desItems.ResList.uResOffset, i, &dpi)) break;
        res.push_back(dpi);
      }
    j["resolutions"] = std::move(res);

    ordered_json dims = ordered_json::array();
    PaperDimension pd;
    // Stops at the stored count or at the first record that cannot be read, whichever comes first.
    // Records are 6 bytes apart, so the one at i = 2 has an offset 12 past the start of the table.
    for (int32_t i = 0; i < d.desPage.iDmpgpairs && PaperDimensionAt(info, d.desPage.ofsDimxyPgsz, i, &pd); ++i)
      dims.push_back({{"offset", infoBase + d.desPage.ofsDimxyPgsz + 6 * i},
                      {"index", pd.index},
                      {"width", pd.width},
                      {"height", pd.height}});
    j["paperDimensions"] = std::move(dims);

    ordered_json areas = ordered_json::array();
    ImageableAreaWalk w = BeginImageableAreas(info, d.desPage.ofsImgblPgsz, d.desPage.iImgpgpairs);
    for (;;) {
      // The position is taken before the step, because NextImageableArea moves the walk on and the
      // offset written must be that of the record just read.
      const int64_t at = w.pos;
      ImageableArea a;
      if (!NextImageableArea(w, &a)) break;
      ordered_json aj = {{"offset", infoBase + static_cast<uint64_t>(at)}, {"index", a.index}, {"llx", a.llx},
                         {"lly", a.lly}, {"urx", a.urx}, {"ury", a.ury}};
      PutText(aj, "text", a.text);
      areas.push_back(std::move(aj));
    }
    j["imageableAreas"] = std::move(areas);

    ordered_json fonts = ordered_json::array();
    // Without a positive offset there is no table to walk, and "fonts" stays an empty array.
    if (d.desFonts.ofsFontnames > 0) {
      FontNameWalk fw = BeginFontNames(info, d.desFonts.ofsFontnames, d.desFonts.iFonts);
      std::string_view name;
      while (NextFontName(fw, &name)) {
        ordered_json fj;
        PutText(fj, "name", name);
        fonts.push_back(std::move(fj));
      }
    }
    j["fonts"] = std::move(fonts);

    ordered_json forms = ordered_json::array();
    for (int32_t k = 0; k < d.desForms.usFormCount; ++k) {
      int16_t ofsName;
      // As with the resolutions, the first index entry that cannot be read ends the list. Entries
      // are 4 bytes apart, so form 3 has an offset 12 past the start of the index.
      if (!FormNameOffsetAt(info, d.desForms.ofsFormIndex, k, &ofsName)) break;
      ordered_json fj = {{"offset", infoBase + d.desForms.ofsFormIndex + 4 * k}, {"ofsName", ofsName}};
      // A form without a name offset keeps its place in the list with a null name; otherwise
      // "name" is an object with its own offset and decoded text.
      fj["name"] = ofsName > 0 ? Text(ofsName, true) : ordered_json(nullptr);
      forms.push_back(std::move(fj));
    }
    j["forms"] = std::move(forms);
  }
};

// Makes the whole object for one printer. CmdJson runs it on several threads at once, so it must
// only read in and findings and keep its working state local.
ordered_json PrinterJson(const PakInput& in, size_t index, const std::vector<Finding>& findings) {
  const PakInputPrinter& p = in.printers[index];
  ordered_json j;
  j["index"] = index;
  PutText(j, "name", p.name);
  j["entryOffset"] = p.entryOffset;
  j["offset"] = p.ulDataOffset;
  j["size"] = p.ulDataSize;
  j["flags"] = p.ulFlags;
  // Both keys are left out when there is neither a detected layout nor any evidence. With evidence
  // but no layout, "readsAs" is null.
  if (p.detected || !p.evidence.empty()) {
    j["readsAs"] = p.detected ? ordered_json(LayoutName(*p.detected)) : ordered_json(nullptr);
    j["layoutEvidence"] = p.evidence;
  }
  // Without a layout the block cannot be taken apart, so the object holds only the directory
  // record, any layout evidence and the findings.
  if (in.layout) {
    // The values follow the order of the members, so a change to PrinterDoc's fields must be
    // matched here. The empty ones are filled in below, as they are worked out from ud.
    PrinterDoc doc{p, *in.layout, UnpackDescriptor(p.block, *in.layout), {}, 0, {}, {}};
    doc.info = doc.ud.infoSegment;
    doc.infoBase = p.ulDataOffset + doc.ud.cbDescriptorSegment;
    doc.blocks = WalkUiBlocks(doc.ud);
    j["descriptorSegment"] = {{"offset", p.ulDataOffset}, {"size", doc.ud.cbDescriptorSegment}};
    j["informationSegment"] = {{"offset", doc.infoBase},
                               {"size", InformationSegmentSize(p.ulDataSize, doc.ud)}};
    j["fields"] = doc.Fields();
    j["strings"] = doc.Strings();
    j["uiBlocks"] = doc.UiBlocks();
    j["constraints"] = doc.Constraints();
    doc.Tables(j);
  }
  ordered_json fj = ordered_json::array();
  for (const Finding& f : findings)
    if (f.index == static_cast<int32_t>(index)) fj.push_back(FindingJson(f));
  j["findings"] = std::move(fj);
  return j;
}

}  // namespace

// Chooses the printers, checks the file, then writes the document in three steps: the head up to
// the open printer list, the printers in batches, and the closing brackets. A file that cannot be
// opened ends the command before anything is written.
int CmdJson(int argc, char** argv) {
  std::optional<Layout> layout;
  int first = 0;
  const int rc = ParseOptions(
      argc, argv, "l:", {{"layout", required_argument, nullptr, 'l'}}, kHelp,
      [&](int c, const char* arg) {
        return c == 'l' ? LayoutOption("json", arg, &layout) : 0;
      },
      &first);
  // A result of 0 or more is the exit status of a command that is already finished; a negative one
  // means go on.
  if (rc >= 0) return rc;
  if (first >= argc) return UsageError("json", "no FILE given");

  PakInput in;
  const int open = OpenPakInput(argv[first], layout, &in);
  if (open != kExitOk) return open;
  std::vector<size_t> chosen;
  int status = kExitOk;
  if (first + 1 == argc) {
    for (size_t i = 0; i < in.printers.size(); ++i) chosen.push_back(i);
  } else {
    for (int a = first + 1; a < argc; ++a) {
      const PakInputPrinter* p = FindPrinter(in, argv[a]);
      if (p == nullptr) {
        Message(in.path, std::string("no printer named '") + argv[a] + "'");
        // An unknown name does not end the command: the other printers are still written, and the
        // status reports the error at the end. If no name is found, the document has an empty
        // printer list.
        status = kExitUsage;
        continue;
      }
      // The pointer's distance from the start of the vector is the printer's index. A printer
      // named twice is chosen, and written, twice.
      chosen.push_back(static_cast<size_t>(p - in.printers.data()));
    }
  }
  // Run once, before the threads start; they all read this one list.
  const std::vector<Finding> findings = CheckPak(in);

  ordered_json doc;
  // The path is the host's bytes, not code page 850: bytes that are not
  // UTF-8 are replaced in "path" and given whole in "pathHex".
  doc["path"] = in.path;
  if (!PrintableAscii(in.path)) doc["pathHex"] = HexBytes(in.path);
  doc["size"] = in.bytes.size();
  doc["signature"] = in.signature;
  doc["sNumOfPrinters"] = in.sNumOfPrinters;
  doc["layout"] = in.layout ? ordered_json(LayoutName(*in.layout)) : ordered_json(nullptr);
  doc["layoutForced"] = in.layoutForced;
  doc["layoutEvidence"] = in.layoutEvidence;
  ordered_json fileFindings = ordered_json::array();
  for (const Finding& f : findings)
    if (f.index < 0) fileFindings.push_back(FindingJson(f));
  doc["findings"] = std::move(fileFindings);
  doc["printers"] = ordered_json::array();
  // The printers are made and written one at a time, so that a file of
  // thousands never stands in memory as one tree; the library writes every
  // value, and only the brackets and commas of the list are put around them.
  std::string head = doc.dump(1, ' ', false, kReplaceBadUtf8);
  // "printers" must stay the last key: its empty array then holds the last ']' of the text.
  // Writing stops just before that bracket, leaving the list open for the printers.
  const size_t cut = head.rfind(']');
  std::fwrite(head.data(), 1, cut, stdout);
  // Batches of printers are made on all cores and written in order.
  constexpr size_t kBatch = 256;
  std::vector<std::string> done(std::min(kBatch, chosen.size()));
  // With 600 printers the batches hold 256, 256 and 88. Only one batch of finished texts is held
  // at a time.
  for (size_t start = 0; start < chosen.size(); start += kBatch) {
    const size_t n = std::min(kBatch, chosen.size() - start);
    // Each call writes only its own done[k], as ParallelFor requires. It returns when the batch is
    // complete, so the loop below can write the texts in order.
    ParallelFor(n, [&](size_t k) {
      done[k] = PrinterJson(in, chosen[start + k], findings).dump(-1, ' ', false, kReplaceBadUtf8);
    });
    for (size_t k = 0; k < n; ++k) {
      // The separator goes before each printer, so no comma follows the last one. Only the first
      // printer of the first batch has start + k equal to 0.
      std::fputs(start + k == 0 ? "\n" : ",\n", stdout);
      std::fwrite(done[k].data(), 1, done[k].size(), stdout);
      // Swapping with a temporary gives the memory back at once; clear() would normally keep the
      // buffer.
      std::string().swap(done[k]);
    }
  }
  // Closes what the head left open. An empty list closes on the same line as "[]".
  std::fputs(chosen.empty() ? "]\n}\n" : "\n]\n}\n", stdout);
  return status;
}
