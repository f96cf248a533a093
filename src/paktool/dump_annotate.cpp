#include "paktool/dump_annotate.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "paktool/file_map.h"
#include "paktool/part_dump.h"

namespace {

// The colours of the kinds: the hues of the page's legend.
const char* Colour(RegionKind kind) {
  switch (kind) {
    case RegionKind::kHeader: return "\033[33m";
    case RegionKind::kDirectory: return "\033[93m";
    case RegionKind::kDescriptor: return "\033[34m";
    case RegionKind::kUiBlock: return "\033[32m";
    case RegionKind::kUiEntry: return "\033[92m";
    case RegionKind::kConstraint: return "\033[35m";
    case RegionKind::kString: return "\033[95m";
    case RegionKind::kTable: return "\033[36m";
    case RegionKind::kFinding: return "\033[31m";
    case RegionKind::kFile:
    case RegionKind::kBlock:
    case RegionKind::kSegment: break;
  }
  return "\033[90m";  // claimed by nothing
}
constexpr char kReset[] = "\033[0m";

// The printers whose blocks meet the bytes from start to end.
std::vector<size_t> PrintersMet(const PakInput& in, uint64_t start, uint64_t end) {
  std::vector<size_t> met;
  for (size_t i = 0; i < in.printers.size(); ++i) {
    const uint64_t a = in.printers[i].ulDataOffset, b = a + in.printers[i].ulDataSize;
    if (a < end && start < b) met.push_back(i);
  }
  return met;
}

// The innermost region that holds each byte from start on, -1 for none:
// the shallow regions first, the deeper ones over them.
std::vector<int32_t> Owners(const FileMap& map, uint64_t start, uint64_t size) {
  std::vector<int32_t> owner(size, -1);
  std::vector<int32_t> depth(map.regions.size(), 0);
  int32_t deepest = 0;
  for (size_t i = 1; i < map.regions.size(); ++i) {
    depth[i] = depth[static_cast<size_t>(map.regions[i].parent)] + 1;
    deepest = std::max(deepest, depth[i]);
  }
  for (int32_t d = 0; d <= deepest; ++d)
    for (size_t i = 0; i < map.regions.size(); ++i) {
      const Region& r = map.regions[i];
      if (depth[i] != d || (r.flags & (kRegionSparse | kRegionNoClaim)) != 0) continue;
      const uint64_t a = std::max(r.offset, start), b = std::min(r.offset + r.length, start + size);
      for (uint64_t o = a; o < b; ++o) owner[o - start] = static_cast<int32_t>(i);
    }
  return owner;
}

// A row of the table: "|LABEL|" and the columns; false for the frame.
bool RowOffset(std::string_view line, uint64_t* offset, size_t* hexAt) {
  if (line.size() < 3 || line[0] != '|') return false;
  const size_t bar = line.find('|', 1);
  if (bar == std::string_view::npos || bar == 1) return false;
  uint64_t v = 0;
  for (size_t i = 1; i < bar; ++i) {
    const char c = line[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint64_t>(d);
  }
  *offset = v;
  *hexAt = bar + 1;
  return true;
}

// The row with each byte's pair and character in the colour of its region.
std::string ColourRow(std::string_view line, size_t hexAt, size_t count, const FileMap& map,
                      const std::vector<int32_t>& owner, uint64_t first) {
  const auto colour = [&](size_t k) {
    const int32_t i = owner[first + k];
    return Colour(i < 0 ? RegionKind::kFile : map.regions[static_cast<size_t>(i)].kind);
  };
  // A colour is given where it changes, and reset at the end of each column.
  const auto column = [&](std::string* s, size_t at, size_t width, size_t step) {
    const char* now = nullptr;
    for (size_t k = 0; k < count; ++k) {
      if (colour(k) != now) s->append(now = colour(k));
      s->append(line.substr(at + step * k, width));
      if (k + 1 < count && step > width) s->append(step - width, ' ');
    }
    if (count != 0) s->append(kReset);
  };
  std::string s(line.substr(0, hexAt));
  column(&s, hexAt, 2, 3);
  const size_t chars = hexAt + 3 * 16 + 1;  // after the bar that ends the pairs
  s.append(line.substr(hexAt + 3 * count - (count != 0 ? 1 : 0), chars - (hexAt + 3 * count) + (count != 0 ? 1 : 0)));
  column(&s, chars, 1, 1);
  s.append(line.substr(chars + count));
  return s;
}

}  // namespace

bool ColorWanted(const std::string& when, FILE* out, bool* color) {
  if (when == "always") *color = true;
  else if (when == "never") *color = false;
  else if (when == "auto") {
    const char* no = std::getenv("NO_COLOR");
    *color = isatty(fileno(out)) != 0 && (no == nullptr || *no == '\0');
  } else {
    return false;
  }
  return true;
}

bool DumpTableAnnotated(FILE* out, const PakInput& in, uint64_t start, uint64_t size, bool annotate, bool color) {
  // The table as dump writes it, then each row taken up in turn.
  char* text = nullptr;
  size_t textSize = 0;
  FILE* mem = open_memstream(&text, &textSize);
  if (mem == nullptr) return DumpPart(out, in, start, size, "table");
  const bool read = DumpPart(mem, in, start, size, "table");
  std::fclose(mem);
  const FileMap map = MapFile(in, PrintersMet(in, start, start + size));
  const std::vector<int32_t> owner = Owners(map, start, size);
  // The regions that start among the bytes, by offset and then in tree order.
  std::vector<size_t> starts;
  for (size_t i = 1; i < map.regions.size(); ++i) {
    const Region& r = map.regions[i];
    if ((r.flags & kRegionSparse) == 0 && r.offset >= start && r.offset < start + size) starts.push_back(i);
  }
  std::stable_sort(starts.begin(), starts.end(),
                   [&](size_t a, size_t b) { return map.regions[a].offset < map.regions[b].offset; });
  size_t next = 0;
  std::string_view all(text, textSize);
  while (!all.empty()) {
    const size_t eol = all.find('\n');
    const std::string_view line = all.substr(0, eol == std::string_view::npos ? all.size() : eol);
    all.remove_prefix(eol == std::string_view::npos ? all.size() : eol + 1);
    uint64_t offset = 0;
    size_t hexAt = 0;
    if (!RowOffset(line, &offset, &hexAt) || offset < start) {
      std::fprintf(out, "%.*s\n", static_cast<int>(line.size()), line.data());
      continue;
    }
    const size_t count = static_cast<size_t>(std::min<uint64_t>(16, start + size - offset));
    const std::string row = color ? ColourRow(line, hexAt, count, map, owner, offset - start) : std::string(line);
    std::fprintf(out, "%s\n", row.c_str());
    for (; annotate && next < starts.size() && map.regions[starts[next]].offset < offset + 16; ++next) {
      const Region& r = map.regions[starts[next]];
      const std::string shown = RegionLine(r);
      const std::string indent(hexAt, ' ');
      std::fprintf(out, "%s+%-2X %s%s%s\n", indent.c_str(), static_cast<unsigned>(r.offset - offset),
                   color ? Colour(r.kind) : "", shown.c_str(), color ? kReset : "");
    }
  }
  std::free(text);
  return read;
}
