// json's document of one file, made and written by nlohmann-json;
// doc/paktool-json.md describes it.
#include "paktool/json_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/decode.h"
#include "format/shown_text.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/block_reach.h"
#include "paktool/common.h"
#include "paktool/cp850.h"
#include "paktool/findings.h"
#include "paktool/json_text.h"
#include "paktool/parallel.h"
#include "paktool/pak_input.h"

using nlohmann::ordered_json;


namespace {

// A text under key; one that holds bytes outside printable ASCII also
// carries them in hexadecimal under key + "Hex".
void PutText(ordered_json& j, const std::string& key, std::string_view bytes) {
  j[key] = Cp850ToUtf8(bytes);
  if (!PrintableAscii(bytes)) j[key + "Hex"] = HexBytes(bytes);
}

const char* DesTypeName(DesType t) {
  switch (t) {
    case DesType::S16: return "s16";
    case DesType::U16: return "u16";
    case DesType::S32: return "s32";
    case DesType::A32: return "u32";
  }
  return "";
}

ordered_json FindingJson(const Finding& f) {
  ordered_json j;
  j["severity"] = SeverityName(f.severity);
  j["offset"] = f.offset;
  PutText(j, "record", f.record);
  PutText(j, "found", f.found);
  PutText(j, "fits", f.fits);
  if (f.following != 0) j["following"] = f.following;
  return j;
}

// Writes a document piece by piece into a text, exactly as dump() without
// indentation writes the tree it would make: the library's serializer
// writes every key and every value, and only the brackets, colons and
// commas between them are put here (json_text.h says why the library's
// own serializer). A printer of a thousand entries is thus never a tree of
// a thousand objects.
class JsonStream {
 public:
  explicit JsonStream(std::string* out) : out_(*out), writer_(out) {}

  void Open(char bracket) {
    Comma();
    out_ += bracket;
    comma_ = false;
  }
  void Close(char bracket) {
    out_ += bracket;
    comma_ = true;
  }
  // A key that lives as long as the program (a literal, or a name of the
  // field tables): written by the library once and then copied, as long as
  // no other key takes its place in the cache.
  void Key(const char* key) {
    CachedKey& c = keys_[(reinterpret_cast<uintptr_t>(key) >> 3) % kKeyCache];
    if (c.key != key) {
      c.key = key;
      c.dumped.clear();
      Dump(key, &c.dumped);
    }
    Comma();
    out_ += c.dumped;
    out_ += ':';
    comma_ = false;
  }
  // Any other key.
  void Key(const std::string& key) {
    Comma();
    Dump(key, &out_);
    out_ += ':';
    comma_ = false;
  }
  void Value(const ordered_json& v) {
    Comma();
    writer_.Value(v);
    comma_ = true;
  }
  template <typename K, typename T>
  void Put(const K& key, T&& v) {
    if constexpr (std::is_convertible_v<T&&, std::string_view> && !std::is_null_pointer_v<std::decay_t<T>>) {
      // A text of any kind, as texts are written.
      Key(key);
      Comma();
      Dump(std::string_view(v), &out_);
      comma_ = true;
    } else {
      Key(key);
      Value(ordered_json(std::forward<T>(v)));
    }
  }
  template <typename K>
  void Put(const K& key, std::string_view text) {
    Key(key);
    Comma();
    Dump(text, &out_);
    comma_ = true;
  }
  template <typename K>
  void Put(const K& key, const char* text) {
    Put(key, std::string_view(text));
  }
  template <typename K>
  void Put(const K& key, const std::string& text) {
    Put(key, std::string_view(text));
  }
  // A text of code page 850 under key, in UTF-8 (ASCII is the same in both).
  void PutCp850(const char* key, std::string_view bytes) {
    Key(key);
    Comma();
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      writer_.WriteString(bytes);
    } else {
      Cp850ToUtf8(bytes, &utf8_);
      writer_.WriteString(utf8_);
    }
    comma_ = true;
  }
  // An object under key.
  void OpenObject(const char* key) {
    Key(key);
    Open('{');
  }
  void OpenArray(const char* key) {
    Key(key);
    Open('[');
  }

 private:
  void Comma() {
    if (comma_) out_ += ',';
  }
  // A string as the library writes it, appended to *to.
  void Dump(std::string_view s, std::string* to) {
    if (to == &out_) {
      writer_.WriteString(s);
    } else {
      const size_t at = out_.size();
      writer_.WriteString(s);
      to->append(out_, at);
      out_.resize(at);
    }
  }
  struct CachedKey {
    const char* key = nullptr;
    std::string dumped;
  };
  static constexpr size_t kKeyCache = 256;

  std::string& out_;
  JsonTextWriter writer_;
  bool comma_ = false;
  std::string utf8_;
  std::vector<CachedKey> keys_ = std::vector<CachedKey>(kKeyCache);
};

// A text under key; one that holds bytes outside printable ASCII also
// carries them in hexadecimal under key + "Hex".
void PutText(JsonStream& j, const char* key, std::string_view bytes) {
  j.PutCp850(key, bytes);
  if (!PrintableAscii(bytes)) j.Put(std::string(key) + "Hex", HexBytes(bytes));
}

struct PrinterDoc {
  const PakInputPrinter& p;
  ByteSpan block;
  Layout layout;
  JsonStream& j;
  UnpackedDescriptor ud;
  ByteSpan info;
  uint64_t infoBase;
  std::vector<UiBlock> blocks;
  std::string scratch;

  // The members of a string of the information segment: its file offset and
  // text; the text null where the offset lies outside the segment.
  void Text(int64_t ofs, bool encoded) {
    j.Put("offset", infoBase + static_cast<uint64_t>(ofs < 0 ? 0 : ofs));
    if (!info.Has(ofs, 1)) {
      j.Put("text", nullptr);
    } else if (encoded) {
      DecodeString(info.Sub(ofs), scratch);
      PutText(j, "text", scratch);
    } else {
      PutText(j, "text", *ReadCString(info, ofs));
    }
  }

  void Fields() {
    DESPPD stored;
    ReadDesppd(block, layout, &stored);  // the run-time addresses as stored, too
    j.OpenObject("fields");
    for (size_t i = 0; i < kDesFieldCount; ++i) {
      const DesFieldInfo& f = kDesFields[i];
      const int32_t pos = DesFieldPosition(layout, f);
      if (pos < 0) continue;
      j.OpenObject(f.name);
      j.Put("offset", p.ulDataOffset + static_cast<uint64_t>(pos));
      j.Put("type", DesTypeName(f.type));
      j.Put("value", f.get(stored));
      if (!block.Has(pos, DesTypeWidth(f.type))) j.Put("inBlock", false);
      j.Close('}');
    }
    j.Close('}');
  }

  void Strings() {
    // The descriptor's string offsets, each read as the views read it.
    j.OpenObject("strings");
    for (size_t i = 0; i < kDesFieldCount; ++i) {
      const DesFieldInfo& f = kDesFields[i];
      if (!DesTextViewed(f.text) || !HasDesField(layout, f)) continue;
      const std::optional<int16_t> ofs = DesStringOffset(ud.des, static_cast<DesField>(i));
      if (!ofs) continue;
      const bool encoded = DesTextEncoded(f.text);
      j.OpenObject(f.name);
      Text(*ofs, encoded);
      j.Put("encoded", encoded);
      j.Close('}');
    }
    j.Close('}');
  }

  // A UI text under key, as a plain string: its file offset is that of the
  // information segment plus the ofs... field beside it. null for offset 0
  // and for an offset outside the segment.
  void UiText(const char* key, uint16_t ofs, bool encoded) {
    if (ofs == 0 || !info.Has(ofs, 1)) {
      j.Put(key, nullptr);
    } else if (encoded) {
      DecodeString(info.Sub(ofs), scratch);
      PutText(j, key, scratch);
    } else {
      PutText(j, key, *ReadCString(info, ofs));
    }
  }

  void UiBlocks() {
    const uint64_t listBase = p.ulDataOffset + DesppdSize(layout);
    j.OpenArray("uiBlocks");
    for (size_t k = 0; k < blocks.size(); ++k) {
      const UiBlock& b = blocks[k];
      j.Open('{');
      j.Put("index", k);
      j.Put("offset", listBase + b.position);
      j.Put("ofsUIName", b.ofsUIName);
      j.Put("ofsUITransString", b.ofsUITransString);
      j.Put("usOrderDep", b.usOrderDep);
      j.Put("usDisplayOrder", b.usDisplayOrder);
      j.Put("usUILocation", b.usUILocation);
      j.Put("usSelectType", b.usSelectType);
      j.Put("ucGroupType", b.ucGroupType);
      j.Put("ucPanelID", b.ucPanelID);
      j.Put("usDefaultEntry", b.usDefaultEntry);
      j.Put("usNumOfEntries", b.usNumOfEntries);
      UiText("name", b.ofsUIName, false);
      UiText("translation", b.ofsUITransString, false);
      j.OpenArray("entries");
      for (uint32_t i = 0; i < b.EntryCount(); ++i) {
        const UiEntry e = b.Entry(i);
        j.Open('{');
        j.Put("offset", listBase + b.position + kUiBlockHeadSize + uint64_t{kUiEntrySize} * i);
        j.Put("ofsOption", e.ofsOption);
        j.Put("ofsTransString", e.ofsTransString);
        j.Put("ofsValue", e.ofsValue);
        UiText("keyword", e.ofsOption, false);
        UiText("translation", e.ofsTransString, false);
        UiText("value", e.ofsValue, true);
        j.Close('}');
      }
      j.Close(']');
      j.Close('}');
    }
    j.Close(']');
  }

  std::string Name(uint16_t ofs) { return Cp850ToUtf8(::UiName(info, ofs)); }

  void ConstraintSide(const char* key, const UIC_ENTRY& e) {
    j.OpenObject(key);
    j.Put("ofsUIBlock", e.ofsUIBlock);
    j.Put("bOption", e.bOption);
    j.Close('}');
  }

  void Constraints() {
    const uint64_t listBase = p.ulDataOffset + DesppdSize(layout) + ud.des.stUIList.usBlockListSize;
    j.OpenArray("constraints");
    for (uint32_t i = 0; i < UicCount(ud); ++i) {
      const UIC r = UicAt(ud, i);
      j.Open('{');
      j.Put("offset", listBase + uint64_t{kUicRecordSize} * i);
      ConstraintSide("uicEntry1", r.uicEntry1);
      ConstraintSide("uicEntry2", r.uicEntry2);
      // The pairs that the PPD listing writes as *UIConstraints lines.
      j.OpenArray("pairs");
      const UiBlock* a = ConstraintBlock(blocks, r.uicEntry1.ofsUIBlock);
      const UiBlock* b = ConstraintBlock(blocks, r.uicEntry2.ofsUIBlock);
      if (a != nullptr && b != nullptr)
        for (uint32_t k = 0; k < a->SelectableEntries(); ++k)
          if (a->Selects(r.uicEntry1.bOption, k))
            for (uint32_t l = 0; l < b->SelectableEntries(); ++l)
              if (b->Selects(r.uicEntry2.bOption, l)) {
                j.Open('{');
                j.Put("block1", Name(a->ofsUIName));
                j.Put("option1", Name(a->Entry(k).ofsOption));
                j.Put("block2", Name(b->ofsUIName));
                j.Put("option2", Name(b->Entry(l).ofsOption));
                j.Close('}');
              }
      j.Close(']');
      j.Close('}');
    }
    j.Close(']');
  }

  void Tables() {
    const DESPPD& d = ud.des;
    j.OpenArray("resolutions");
    if (d.desItems.ResList.uResOffset > 0)
      for (int32_t i = 0; i < d.desItems.ResList.uNumOfRes; ++i) {
        int16_t dpi;
        if (!ResolutionAt(info, d.desItems.ResList.uResOffset, i, &dpi)) break;
        j.Value(dpi);
      }
    j.Close(']');

    j.OpenArray("paperDimensions");
    PaperDimension pd;
    for (int32_t i = 0; i < d.desPage.iDmpgpairs && PaperDimensionAt(info, d.desPage.ofsDimxyPgsz, i, &pd); ++i) {
      j.Open('{');
      j.Put("offset", infoBase + d.desPage.ofsDimxyPgsz + 6 * i);
      j.Put("index", pd.index);
      j.Put("width", pd.width);
      j.Put("height", pd.height);
      j.Close('}');
    }
    j.Close(']');

    j.OpenArray("imageableAreas");
    ImageableAreaWalk w = BeginImageableAreas(info, d.desPage.ofsImgblPgsz, d.desPage.iImgpgpairs);
    for (;;) {
      const int64_t at = w.pos;
      ImageableArea a;
      if (!NextImageableArea(w, &a)) break;
      j.Open('{');
      j.Put("offset", infoBase + static_cast<uint64_t>(at));
      j.Put("index", a.index);
      j.Put("llx", a.llx);
      j.Put("lly", a.lly);
      j.Put("urx", a.urx);
      j.Put("ury", a.ury);
      PutText(j, "text", a.text);
      j.Close('}');
    }
    j.Close(']');

    j.OpenArray("fonts");
    if (d.desFonts.ofsFontnames > 0) {
      FontNameWalk fw = BeginFontNames(info, d.desFonts.ofsFontnames, d.desFonts.iFonts);
      std::string_view name;
      while (NextFontName(fw, &name)) {
        j.Open('{');
        PutText(j, "name", name);
        j.Close('}');
      }
    }
    j.Close(']');

    j.OpenArray("forms");
    for (int32_t k = 0; k < d.desForms.usFormCount; ++k) {
      int16_t ofsName;
      if (!FormNameOffsetAt(info, d.desForms.ofsFormIndex, k, &ofsName)) break;
      j.Open('{');
      j.Put("offset", infoBase + d.desForms.ofsFormIndex + 4 * k);
      j.Put("ofsName", ofsName);
      if (ofsName > 0) {
        j.OpenObject("name");
        Text(ofsName, true);
        j.Close('}');
      } else {
        j.Put("name", nullptr);
      }
      j.Close('}');
    }
    j.Close(']');
  }
};

// One printer's object, without indentation, appended to *out: its
// directory record, its block decoded when `block` holds it, its findings.
void PrinterJson(const PakInput& in, size_t index, const ByteSpan* block, const std::vector<Finding>& findings,
                 std::string* out) {
  const PakInputPrinter& p = in.printers[index];
  JsonStream j(out);
  j.Open('{');
  j.Put("index", index);
  PutText(j, "name", p.name);
  j.Put("entryOffset", p.entryOffset);
  j.Put("offset", p.ulDataOffset);
  j.Put("size", p.ulDataSize);
  j.Put("flags", p.ulFlags);
  if (p.detected || !p.evidence.empty()) {
    j.Put("readsAs", p.detected ? ordered_json(LayoutName(*p.detected)) : ordered_json(nullptr));
    j.Put("layoutEvidence", p.evidence);
  }
  if (block != nullptr && in.layout) {
    PrinterDoc doc{p, *block, *in.layout, j, UnpackDescriptor(*block, *in.layout), {}, 0, {}, {}};
    doc.info = doc.ud.infoSegment;
    doc.infoBase = p.ulDataOffset + doc.ud.cbDescriptorSegment;
    doc.blocks = WalkUiBlocks(doc.ud);
    j.OpenObject("descriptorSegment");
    j.Put("offset", p.ulDataOffset);
    j.Put("size", doc.ud.cbDescriptorSegment);
    j.Close('}');
    j.OpenObject("informationSegment");
    j.Put("offset", doc.infoBase);
    j.Put("size", InformationSegmentSize(p.ulDataSize, doc.ud));
    j.Close('}');
    doc.Fields();
    doc.Strings();
    doc.UiBlocks();
    doc.Constraints();
    doc.Tables();
  }
  j.OpenArray("findings");
  for (const Finding& f : findings) j.Value(FindingJson(f));
  j.Close(']');
  j.Close('}');
}

// One printer's text and the errors check finds in it.
struct MadePrinter {
  std::string text;
  size_t errors = 0;
};

// Printer i read once: its block checked, and written decoded unless check
// finds it damaged (then, without force, only its record and findings).
// Only what the checks and the document read of the block is read.
MadePrinter MakePrinter(const PakInput& in, size_t i, const std::vector<Finding>& directory,
                        const std::vector<bool>& readable, bool force, uint64_t guess) {
  const PakInputPrinter& p = in.printers[i];
  MadePrinter made;
  auto write = [&](const ByteSpan* block, const std::vector<Finding>& findings) {
    made.text.clear();
    // Room for the text as guessed, up to 64 MiB (a text grown by doubling
    // holds up to twice its size); a larger one grows from there.
    made.text.reserve(static_cast<size_t>(std::min(guess, uint64_t{64} << 20)));
    made.errors = ErrorCount(findings);
    PrinterJson(in, i, block, findings, &made.text);
  };
  const bool wanted = in.layout && (readable[i] || (force && p.heldSize != 0));
  // WithBlockReach may run the work again on more of the block: it starts afresh.
  const bool read = wanted && WithBlockReach(in, p, [&](ByteSpan bytes) {
    std::vector<Finding> mine = directory;
    if (readable[i]) CheckPrinterBlock(in, i, bytes, &mine);
    write(force || FirstBlockError(mine, i) == nullptr ? &bytes : nullptr, mine);
  });
  if (!read) write(nullptr, directory);
  return made;
}

}  // namespace

size_t WriteJson(const PakInput& in, const std::vector<size_t>& chosen, bool force) {
  std::vector<bool> readable;
  // The directory's findings by printer; the last list, the file's.
  std::vector<std::vector<Finding>> directory = ByPrinter(CheckDirectory(in, &readable), in.printers.size());
  size_t errors = 0;
  ordered_json doc;
  doc["version"] = kJsonVersion;
  // The path is the host's bytes, not code page 850: bytes that are not
  // UTF-8 are replaced in "path" and given whole in "pathHex".
  doc["path"] = in.path;
  if (!PrintableAscii(in.path)) doc["pathHex"] = HexBytes(in.path);
  doc["size"] = in.fileSize;
  doc["signature"] = in.signature;
  doc["sNumOfPrinters"] = in.sNumOfPrinters;
  doc["layout"] = in.layout ? ordered_json(LayoutName(*in.layout)) : ordered_json(nullptr);
  doc["layoutForced"] = in.layoutForced;
  doc["layoutEvidence"] = in.layoutEvidence;
  ordered_json fileFindings = ordered_json::array();
  for (const Finding& f : directory.back()) {
    fileFindings.push_back(FindingJson(f));
    errors += (f.severity == Severity::Error) + f.followingErrors;
  }
  doc["findings"] = std::move(fileFindings);
  doc["printers"] = ordered_json::array();
  // The printers are made and written one at a time, so that a file of
  // thousands never stands in memory as one tree: they are made on all
  // cores, each block read once and checked on the way, and written in
  // order as they are done; only the brackets and commas of the list are
  // put around them.
  std::string head = doc.dump(1, ' ', false, kReplaceBadUtf8);
  const size_t cut = head.rfind(']');
  std::fwrite(head.data(), 1, cut, Output());
  // A printer's text is up to some 20 times the size of its block; made
  // printers wait to be written in order, at most 64 of them and about
  // 64 MiB of text, so that one large block does not hold back the many
  // small ones around it.
  auto textSize = [&](size_t k) { return 20 * in.printers[chosen[k]].heldSize + (uint64_t{1} << 18); };
  bool firstPrinter = true;
  ParallelInOrder(
      chosen.size(), 64, uint64_t{64} << 20, textSize,
      [&](size_t k) { return MakePrinter(in, chosen[k], directory[chosen[k]], readable, force, textSize(k)); },
      [&](const MadePrinter& made) {
        std::fputs(firstPrinter ? "\n" : ",\n", Output());
        std::fwrite(made.text.data(), 1, made.text.size(), Output());
        errors += made.errors;
        firstPrinter = false;
      });
  std::fputs(chosen.empty() ? "]\n}\n" : "\n]\n}\n", Output());
  return errors;
}
