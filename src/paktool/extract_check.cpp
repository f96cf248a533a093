#include "paktool/extract_check.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "format/build_profile.h"
#include "format/decode.h"
#include "format/pak_writer.h"
#include "format/unpack.h"
#include "format/walk.h"
#include "paktool/common.h"
#include "paktool/ppd_extract.h"
#include "ppd/ppd_compile.h"
#include "ppd/ppd_model.h"
#include "ppd/ppd_names.h"

namespace {

// The model of a PPD held in memory, read through libcups as any PPD.
bool LoadPpdText(const std::string& ppd, ppdtool::Model* model, std::string* error) {
  const int fd = memfd_create("paktool-extract", MFD_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  const bool written = write(fd, ppd.data(), ppd.size()) == static_cast<ssize_t>(ppd.size());
  const int saved = errno;
  bool ok = false;
  if (!written)
    *error = std::strerror(saved != 0 ? saved : EIO);
  else
    ok = ppdtool::LoadPpd("/proc/self/fd/" + std::to_string(fd), model, error);
  close(fd);
  return ok;
}

// The lines that give what the first compile back did not: a number field
// of the descriptor as the block stores it, the resolution list as it is.
std::vector<std::string> PakLinesFor(const PakInput& in, size_t index, const std::vector<Difference>& diffs) {
  const PakBlock block = LoadBlock(in, in.printers[index]);
  DESPPD stored{};
  ReadDesppd(block.bytes, *in.layout, &stored);
  std::vector<std::string> lines;
  bool resolutions = false;
  for (const Difference& d : diffs) {
    if (d.path == "resolutions" || d.path == "resolutions: order") resolutions = true;
    const DesFieldInfo* f = FindDesField(d.path);
    if (f == nullptr || !ppdtool::PakFieldTakes(*f)) continue;
    const int64_t v = f->get(stored);
    if (f->text == DesText::NoText || !DesTextPresent(f->text, static_cast<int16_t>(v))) {
      lines.push_back(PakLine(ppdtool::kPakField, f->name, std::to_string(v)));
      continue;
    }
    // A text as the block holds it, where a quoted value can hold it.
    std::string text;
    const ByteSpan info = UnpackDescriptor(block.bytes, *in.layout).infoSegment;
    if (DesTextEncoded(f->text))
      DecodeString(info.Sub(v), text);
    else
      text = std::string(PlainText(info, v));
    text.resize(std::strlen(text.c_str()));
    if (text.find('"') == std::string::npos) lines.push_back(PakLine(ppdtool::kPakText, f->name, text));
  }
  // A block without a form index, where the PageSize option gives one.
  const UnpackedDescriptor forms = UnpackDescriptor(block.bytes, *in.layout);
  if (forms.des.desForms.usFormCount == 0 &&
      std::any_of(diffs.begin(), diffs.end(), [](const Difference& d) { return d.path == "forms"; }))
    lines.push_back(PakLine(ppdtool::kPakForms, "", ""));
  if (resolutions) {
    const UnpackedDescriptor ud = UnpackDescriptor(block.bytes, *in.layout);
    const auto& r = ud.des.desItems.ResList;
    std::string list;
    for (int32_t i = 0; r.uResOffset > 0 && i < r.uNumOfRes; ++i) {
      int16_t dpi;
      if (!ResolutionAt(ud.infoSegment, r.uResOffset, i, &dpi)) break;
      list += (list.empty() ? "" : " ") + std::to_string(dpi);
    }
    lines.push_back(PakLine(ppdtool::kPakResolutions, "", list));
  }
  return lines;
}

}  // namespace

bool CompileBack(const PakInput& in, size_t index, const std::string& ppd, std::vector<Difference>* out,
                 std::string* error) {
  const PakInputPrinter& p = in.printers[index];
  ppdtool::Model model;
  if (!LoadPpdText(ppd, &model, error)) return false;
  const ppdtool::CompiledPrinter c = ppdtool::CompilePrinter(model, *in.layout, true, p.name);
  if (!c.compiled) {
    *error = "it does not compile back";
    return false;
  }
  const std::vector<uint8_t> file =
      WritePak({.signature = kAllProfiles[static_cast<int>(*in.layout)]->szSignature,
                .printers = {{.name = c.name, .data = ByteSpan{c.block.data(), c.block.size()}}}});
  FileBytes bytes;
  if (!bytes.Assign(file.data(), file.size())) {
    *error = std::strerror(errno);
    return false;
  }
  PakInput back;
  if (PakInputFromBytes(in.path.c_str(), std::move(bytes), *in.layout, &back) != kExitOk || back.printers.empty()) {
    *error = "its compiled block cannot be read back";
    return false;
  }
  *out = DiffPrinters({in, index}, {back, 0}, {.directoryB = false});
  return true;
}

CheckedPpd ExtractChecked(const PakInput& in, size_t index) {
  CheckedPpd r;
  const PakInputPrinter& p = in.printers[index];
  const BuildProfile& profile = *kAllProfiles[static_cast<int>(*in.layout)];
  const PakBlock block = LoadBlock(in, p);
  // The printer's place in the directory, so that compile puts the
  // printers extracted from one file back in their order whatever the order
  // of the PPDs given (a folder's listing sorts them by name).
  std::vector<std::string> more = {PakLine(ppdtool::kPakDirectoryIndex, "", std::to_string(index))};
  r.ppd = ExtractPpd(block.bytes, profile, p.name, more);
  std::vector<Difference> diffs;
  if (!CompileBack(in, index, r.ppd, &diffs, &r.error)) return r;
  if (std::vector<std::string> lines = PakLinesFor(in, index, diffs); !lines.empty()) {
    more.insert(more.end(), lines.begin(), lines.end());
    r.ppd = ExtractPpd(block.bytes, profile, p.name, more);
    if (!CompileBack(in, index, r.ppd, &diffs, &r.error)) return r;
  }
  r.leftOut = std::move(diffs);
  r.compiled = true;
  return r;
}
