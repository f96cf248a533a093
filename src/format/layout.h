// The fixed descriptor DESPPD and its layouts. The positions of its
// fields are not written here: desppd_fields.def lists every field once, in
// storage order, with the profiles that store it, and everything below is
// expanded from that list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/build_profile.h"
#include "format/byte_reader.h"

// desItems
struct PPD1 {
  int16_t iSizeBuffer;
  int16_t ofsPswrd;
  int16_t iPpm;
  int32_t lFreeVM;
  int16_t ofsPrType;
  int16_t ofsPrName;
  int16_t iResDpi;
  struct {
    int16_t uNumOfRes;
    int16_t uResOffset;
    int32_t bIsJCLResolution;
  } ResList;
  int32_t lScrFreq;
  int16_t fIsColorDevice;
  int16_t fIsFileSystem;
  int16_t ofsReset;
  int16_t ofsExitserver;
  int32_t iScreenAngle;
  uint16_t usLanguageLevel;
  int16_t ofsTransferNor;
  int16_t ofsTransferInv;
  int16_t ofsInitString;
  int16_t ofsJCLToPS;
  int16_t ofsTermString;
  int16_t sDefaultDuplex;
  int16_t ofsDuplexFalse;
  int16_t ofsDuplexNoTumble;
  int16_t ofsDuplexTumble;
  int16_t ofsPCFileName;
  int16_t fTTSupport;  // kestrel only
};

// desPage
struct PPD2 {
  int16_t ofsDfpgsz;        // not in bittern
  int16_t fIsVariablePaper;
  int16_t ofsDefimagearea;  // not in bittern
  int16_t ofsDefpaperdim;   // not in bittern
  int16_t iCmpgpairs;       // not in bittern
  int16_t ofsLspgCmnds;     // not in bittern
  int16_t iDmpgpairs;
  int16_t ofsDimxyPgsz;
  int16_t iImgpgpairs;
  int16_t ofsImgblPgsz;
  int16_t ofsCustomPageSize;
  int16_t iCustomPageSizeMinWidth;
  int16_t iCustomPageSizeMaxWidth;
  int16_t iCustomPageSizeMinHeight;
  int16_t iCustomPageSizeMaxHeight;
  int16_t sReserved1;  // bittern only
  int16_t sReserved2;  // bittern only
};

// desInpbins
struct PPD3 {
  int16_t iManualfeed;
  int16_t ofsManualtrue;
  int16_t ofsManualfalse;
  int16_t ofsDefinputslot;
  int16_t iInpbinpairs;
  int16_t ofsCmInpbins;
  int16_t iNumOfPageSizes;
  int16_t ofsPageSizes;
};

// desOutbins
struct PPD4 {
  int16_t fIsDefoutorder;
  int16_t ofsOrdernormal;
  int16_t ofsOrderreverse;
  int16_t ofsDefoutputbin;
  int16_t iOutbinpairs;
  int16_t ofsCmOutbins;
};

// desFonts
struct PPD5 {
  int16_t ofsDeffont;
  int16_t iFonts;
  int16_t ofsFontnames;
};

// desForms
struct PPD6 {
  uint16_t usFormCount;
  int16_t ofsFormTable;
  int16_t ofsFormIndex;
};

struct UI_LIST {
  uint16_t usNumOfBlocks;
  uint16_t usBlockListSize;
  uint32_t pBlockList;  // a run-time address in the driver; meaningless as stored
};

struct UIC_LIST {
  uint16_t usNumOfUICs;
  uint32_t puicBlockList;  // as pBlockList
};

// The unpacked form: every field of every profile, each in its natural type.
// A field that the build's layout does not store stays 0.
struct DESPPD {
  PPD1 desItems;
  PPD2 desPage;
  PPD3 desInpbins;
  PPD4 desOutbins;
  PPD5 desFonts;
  PPD6 desForms;
  UI_LIST stUIList;
  UIC_LIST stUICList;
  uint32_t pInfoSegment;
};

enum class DesSub : uint8_t { desItems, desPage, desInpbins, desOutbins, desFonts, desForms, stUIList, stUICList, top };
enum class DesType : uint8_t { S16, U16, S32, A32 };

// The text column of desppd_fields.def: whether a field holds the offset of a
// string in the information segment, how the string is stored, and from
// which offset on it is there (offset 0 is the segment's first byte).
enum class DesText : uint8_t {
  NoText,           // a number, a count, the offset of a table or an address
  Plain,            // a plain text, absent at 0 and below
  PlainFromZero,    // a plain text, absent only below 0 (ofsPCFileName)
  PlainAlways,      // a plain text, read whatever the offset holds (ofsPrName)
  Encoded,          // an encoded text, absent at 0 and below
  EncodedFromZero,  // an encoded text, absent only below 0 (the JCL strings)
  EncodedUnread,    // an encoded code, absent at 0 and below, that no view
                    // reads: the views show the offset as a number (ofsDuplex...)
};

constexpr bool DesTextEncoded(DesText t) {
  return t == DesText::Encoded || t == DesText::EncodedFromZero || t == DesText::EncodedUnread;
}
// The strings that the views show, and that check and json read as they do.
constexpr bool DesTextViewed(DesText t) { return t != DesText::NoText && t != DesText::EncodedUnread; }
// Whether an offset of that kind names a string.
constexpr bool DesTextPresent(DesText t, int16_t ofs) {
  switch (t) {
    case DesText::NoText: return false;
    case DesText::PlainAlways: return true;
    case DesText::PlainFromZero:
    case DesText::EncodedFromZero: return ofs >= 0;
    case DesText::Plain:
    case DesText::Encoded:
    case DesText::EncodedUnread: return ofs > 0;
  }
  return false;
}

// Every field of DESPPD in storage order, by the driver's name (a field of
// ResList as ResList_uNumOfRes and so on), so that the compiler checks every
// name a view, a tool or a test gives.
enum class DesField : uint8_t {
#define DESPPD_FIELD(sub, member, type, text, k, p, b) member,
#define DESPPD_GROUP_FIELD(sub, group, member, type, text, k, p, b) group##_##member,
#include "format/desppd_fields.def"
};

// The text column, indexed by DesField, for the checks made at compile time.
inline constexpr DesText kDesTexts[] = {
#define DESPPD_FIELD(sub, member, type, text, k, p, b) DesText::text,
#include "format/desppd_fields.def"
};
constexpr DesText DesTextOf(DesField f) { return kDesTexts[static_cast<size_t>(f)]; }

struct DesFieldInfo {
  const char* name;  // as the driver names it, e.g. "ResList.uNumOfRes"
  DesSub sub;
  DesType type;
  DesText text;
  bool present[3];  // indexed by Layout
  int64_t (*get)(const DESPPD&);
  void (*set)(DESPPD&, int64_t);  // stores the value cut to the field's width
};

// Indexed by DesField.
extern const DesFieldInfo kDesFields[];
extern const size_t kDesFieldCount;
inline const DesFieldInfo& Des(DesField f) { return kDesFields[static_cast<size_t>(f)]; }

constexpr uint32_t DesTypeWidth(DesType t) { return t == DesType::S16 || t == DesType::U16 ? 2 : 4; }

// Size of DESPPD, and of one sub-block, in a layout.
uint32_t DesppdSize(Layout layout);
uint32_t DesSubSize(Layout layout, DesSub sub);

// The field of that printed name, or nullptr: for names that come as text.
const DesFieldInfo* FindDesField(std::string_view name);
// Byte position of a field in a layout, or -1 where the layout has no such field.
int32_t DesFieldPosition(Layout layout, const DesFieldInfo& field);
inline int32_t DesFieldPosition(Layout layout, DesField f) { return DesFieldPosition(layout, Des(f)); }
inline bool HasDesField(Layout layout, const DesFieldInfo& f) { return f.present[static_cast<int>(layout)]; }
inline bool HasDesField(Layout layout, DesField f) { return HasDesField(layout, Des(f)); }

// The offset that string field f of *d holds, when by the field's text kind
// it names a string; nullopt when it is absent (and for a field of NoText).
inline std::optional<int16_t> DesStringOffset(const DESPPD& d, DesField f) {
  const DesFieldInfo& info = Des(f);
  const int16_t ofs = static_cast<int16_t>(info.get(d));
  return DesTextPresent(info.text, ofs) ? std::optional<int16_t>(ofs) : std::nullopt;
}

// Fills *d from the first DesppdSize(layout) bytes of block; fields that lie
// beyond the end of the block are left 0.
void ReadDesppd(ByteSpan block, Layout layout, DESPPD* d);
// The stored form of *d in a layout (DesppdSize(layout) bytes); used by tests and tools.
void WriteDesppd(const DESPPD& d, Layout layout, uint8_t* out);
