#include "paktool/annotated_dump.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "format/pak_records.h"
#include "format/shown_text.h"
#include "inspector/dump.h"
#include "paktool/file_map.h"
#include "paktool/parallel.h"
#include "paktool/part_dump.h"

namespace {

constexpr char kReset[] = "\033[0m";

// The pieces the part is read and written in: a multiple of a table row.
constexpr size_t kPieceSize = size_t{1} << 17;

// The place of a region in the file's map. The deepest region that holds a
// byte colours it, of two as deep the later in the map's tree order; the
// lines of regions that start at one offset follow that order.
struct TreeKey {
  int32_t depth;
  uint32_t rank;   // of the piece: the header 0, the directory 1, record i 2 + i, the block of printer i after them
  uint32_t local;  // of the region among the piece's
  auto Tie() const { return std::tie(depth, rank, local); }
  bool operator<(const TreeKey& o) const { return Tie() < o.Tie(); }
};

// Bytes from begin to end that one region of a piece colours.
struct Run {
  uint64_t begin, end;
  TreeKey key;
  RegionKind kind;
};

// A region as a line of --annotate: its texts as json gives them, but for
// the control bytes, which would end the line or drive the terminal.
std::string AnnotationText(const Region& r) {
  std::string s = RegionLine(r);
  EscapeBytes(s, EscapeSet::Terminal);
  return s;
}

// A line of --annotate: a region that starts among the dumped bytes.
struct Line {
  uint64_t offset;
  uint32_t rank, local;
  std::string text;
  const Finding* finding = nullptr;  // a finding's text is made when it is written
  bool operator<(const Line& o) const { return std::tie(offset, rank, local) < std::tie(o.offset, o.rank, o.local); }
};

// A piece of the map: the header, a directory record or a printer's block,
// made when the rows reach it and let go when they have passed it.
struct Piece {
  enum What { kHeader, kRecord, kBlock } what;
  size_t index;     // the record's or the printer's index in the directory
  size_t docIndex;  // a block's place among the printers mapped
  uint64_t begin;   // where its first region starts
  uint32_t rank;
};
struct OpenPiece {
  uint64_t end = 0;  // where the last of its regions ends
  std::vector<Run> runs;
  size_t run = 0;
  std::vector<Line> lines;
  size_t line = 0;
};

// The runs of a piece's regions that claim bytes, from the dumped start on:
// at each byte the deepest region, the later of two as deep.
std::vector<Run> RunsOf(const std::vector<Region>& regions, const std::vector<int32_t>& depth, uint32_t rank,
                        uint64_t from) {
  struct Event {
    uint64_t at;
    bool opens;
    uint32_t region;
  };
  std::vector<Event> events;
  for (size_t i = 0; i < regions.size(); ++i) {
    const Region& r = regions[i];
    const uint64_t a = std::max(r.offset, from), b = r.offset + r.length;
    if ((r.flags & (kRegionSparse | kRegionNoClaim)) != 0 || a >= b) continue;
    events.push_back({a, true, static_cast<uint32_t>(i)});
    events.push_back({b, false, static_cast<uint32_t>(i)});
  }
  std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.at < y.at; });
  std::vector<Run> runs;
  std::set<TreeKey> active;
  for (size_t e = 0; e < events.size();) {
    const uint64_t at = events[e].at;
    for (; e < events.size() && events[e].at == at; ++e) {
      const TreeKey key{depth[events[e].region], rank, events[e].region};
      if (events[e].opens)
        active.insert(key);
      else
        active.erase(key);
    }
    if (active.empty() || e == events.size()) continue;
    const TreeKey top = *active.rbegin();
    const RegionKind kind = regions[top.local].kind;
    if (!runs.empty() && runs.back().end == at && runs.back().key.local == top.local)
      runs.back().end = events[e].at;
    else
      runs.push_back({at, events[e].at, top, kind});
  }
  return runs;
}

// The table of dump, taken up row by row as it is written: each row coloured
// and followed by its lines. Its FILE (a stream of glibc's over Write) is
// what the table is written to.
class Annotator {
 public:
  Annotator(FILE* out, const PakInput& in, uint64_t start, uint64_t size, const std::vector<Finding>& findings,
            bool annotate, bool color)
      : file_(out), in_(in), start_(start), end_(start + size), annotate_(annotate), color_(color) {
    Pieces();
    if (annotate_) FindingLines(findings);
    cookie_io_functions_t io{};
    io.write = [](void* self, const char* data, size_t n) -> ssize_t {
      static_cast<Annotator*>(self)->Take(std::string_view(data, n));
      return static_cast<ssize_t>(n);
    };
    table_ = fopencookie(this, "w", io);
    if (table_ != nullptr) setvbuf(table_, nullptr, _IONBF, 0);
  }
  ~Annotator() {
    if (table_ != nullptr) std::fclose(table_);
  }
  Annotator(const Annotator&) = delete;
  Annotator& operator=(const Annotator&) = delete;

  FILE* table() const { return table_; }
  size_t pieces() const { return pieces_.size(); }
  // Where the rows must wait for piece k: the start of the row it begins
  // in, from the part's start (the size of the part past the last piece).
  uint64_t RowsBefore(size_t k) const {
    if (k >= pieces_.size()) return end_ - start_;
    const uint64_t begin = std::max(pieces_[k].begin, start_);
    return std::min(end_, begin) - start_ - (std::min(end_, begin) - start_) % 16;
  }
  // Piece k, made by Prepare: the rows from its begin on may be written.
  void Open(OpenPiece piece) { open_.push_back(std::move(piece)); }
  // The rest of what was written: the table's foot.
  void End() {
    if (!pending_.empty()) Row(pending_);
    pending_.clear();
    Flush(true);
  }

 private:
  // The pieces that the dumped bytes meet, in the order they begin.
  void Pieces() {
    const uint32_t n = static_cast<uint32_t>(in_.printers.size());
    if (start_ < kPakHeaderSize) pieces_.push_back({Piece::kHeader, 0, 0, 0, 0});
    if (annotate_ && kPakHeaderSize >= start_ && kPakHeaderSize < std::min(end_, in_.fileSize))
      directoryLine_ = Line{kPakHeaderSize, 1, 0, AnnotationText(MapDirectoryGroup(in_))};
    for (uint32_t i = 0; i < n; ++i) {
      const PakInputPrinter& p = in_.printers[i];
      if (p.entryOffset < end_ && start_ < p.entryOffset + kPrinterEntrySize)
        pieces_.push_back({Piece::kRecord, i, 0, p.entryOffset, 2 + i});
    }
    size_t docIndex = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const PakInputPrinter& p = in_.printers[i];
      const uint64_t a = p.ulDataOffset, b = a + p.ulDataSize;
      if (a < end_ && start_ < b) {
        pieces_.push_back({Piece::kBlock, i, docIndex++, std::min(a, in_.fileSize), 2 + n + i});
        met_.push_back(i);
      }
    }
    std::stable_sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
  }

  // The findings of the file as a whole and of the printers mapped, as
  // lines after the regions of their printers.
  void FindingLines(const std::vector<Finding>& findings) {
    const uint32_t n = static_cast<uint32_t>(in_.printers.size());
    std::vector<bool> mapped(n, false);
    for (size_t i : met_) mapped[i] = true;
    for (size_t k = 0; k < findings.size(); ++k) {
      const Finding& f = findings[k];
      const uint64_t at = std::min(f.offset, in_.fileSize);
      if ((f.index >= 0 && (static_cast<uint32_t>(f.index) >= n || !mapped[static_cast<size_t>(f.index)])) ||
          at < start_ || at >= end_)
        continue;
      findings_.push_back(Line{at, f.index < 0 ? UINT32_MAX : 2 + n + static_cast<uint32_t>(f.index),
                               UINT32_MAX - static_cast<uint32_t>(findings.size() - k), "", &f});
    }
    std::stable_sort(findings_.begin(), findings_.end());
  }
  // A finding's line, as the map's region of it shows.
  static std::string FindingText(const Line& l) {
    const Finding& f = *l.finding;
    const Region r{-1, "", f.record, std::string(SeverityName(f.severity)) + ": " + f.found + "; " + f.fits, l.offset,
                   1, RegionKind::kFinding, kRegionNoClaim | kRegionRecord | kRegionText};
    return AnnotationText(r);
  }

  std::vector<Region> MapPiece(const Piece& piece, int32_t* baseDepth) const {
    switch (piece.what) {
      case Piece::kHeader: *baseDepth = 1; return MapHeader(in_);
      case Piece::kRecord: *baseDepth = 2; return MapDirectoryRecord(in_, piece.index, std::nullopt);
      case Piece::kBlock: break;
    }
    *baseDepth = 1;
    return MapPrinterBlock(in_, piece.docIndex, piece.index);
  }


 public:
  // The map of piece k, its runs and its lines: made on any thread.
  OpenPiece Prepare(size_t k) const {
    const Piece& piece = pieces_[k];
    int32_t base = 0;
    const std::vector<Region> regions = MapPiece(piece, &base);
    OpenPiece open;
    std::vector<int32_t> depth(regions.size());
    for (size_t i = 0; i < regions.size(); ++i) {
      const Region& r = regions[i];
      depth[i] = r.parent < 0 ? base : depth[static_cast<size_t>(r.parent)] + 1;
      open.end = std::max(open.end, r.offset + std::max<uint64_t>(r.length, 1));
      if (annotate_ && (r.flags & kRegionSparse) == 0 && r.offset >= start_ && r.offset < end_)
        open.lines.push_back(Line{r.offset, piece.rank, static_cast<uint32_t>(i), AnnotationText(r)});
    }
    std::stable_sort(open.lines.begin(), open.lines.end());
    if (color_) open.runs = RunsOf(regions, depth, piece.rank, start_);
    return open;
  }

 private:

  // The colour of the byte at `at`: that of the deepest region that holds it.
  const char* ColourAt(uint64_t at) {
    const Run* best = nullptr;
    for (OpenPiece& p : open_) {
      while (p.run < p.runs.size() && p.runs[p.run].end <= at) ++p.run;
      if (p.run < p.runs.size() && p.runs[p.run].begin <= at && (best == nullptr || best->key < p.runs[p.run].key))
        best = &p.runs[p.run];
    }
    return ByteColour(best == nullptr ? RegionKind::kFile : best->kind);
  }

  // What is written, to the output in large pieces.
  void Flush(bool all) {
    if (!all && out_.size() < (size_t{1} << 18)) return;
    if (!out_.empty()) std::fwrite(out_.data(), 1, out_.size(), file_);
    out_.clear();
  }

  // What the table writes: whole rows, and the head and foot lines.
  void Take(std::string_view text) {
    pending_.append(text);
    size_t from = 0;
    for (size_t eol; (eol = pending_.find('\n', from)) != std::string::npos; from = eol + 1)
      Row(std::string_view(pending_).substr(from, eol - from));
    pending_.erase(0, from);
  }

  void Row(std::string_view line) {
    uint64_t offset = 0;
    size_t hexAt = 0;
    if (!RowOffset(line, &offset, &hexAt) || offset < start_) {
      out_.append(line).append(1, '\n');
      Flush(false);
      return;
    }
    const uint64_t rowEnd = offset + 16;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(16, end_ - offset));
    if (color_)
      ColourRow(line, hexAt, count, offset);
    else
      out_.append(line).append(1, '\n');
    if (annotate_) Lines(offset, hexAt);
    Flush(false);
    std::erase_if(open_, [&](const OpenPiece& p) { return p.end <= rowEnd && p.line == p.lines.size(); });
  }

  // The lines of the regions that start in the row at offset, in the
  // default colour.
  void Lines(uint64_t offset, size_t hexAt) {
    row_.clear();
    const auto take = [&](std::vector<Line>& lines, size_t* at) {
      for (; *at < lines.size() && lines[*at].offset < offset + 16; ++*at) row_.push_back(&lines[*at]);
    };
    if (directoryLine_ && !directoryWritten_ && directoryLine_->offset < offset + 16) {
      row_.push_back(&*directoryLine_);
      directoryWritten_ = true;
    }
    for (OpenPiece& p : open_) take(p.lines, &p.line);
    take(findings_, &finding_);
    std::stable_sort(row_.begin(), row_.end(), [](const Line* a, const Line* b) { return *a < *b; });
    for (const Line* l : row_) {
      // "+X " or "+XX": the byte's place in the row, in two columns.
      const unsigned at = static_cast<unsigned>(l->offset - offset);
      const char digits[] = "0123456789ABCDEF";
      out_.append(hexAt, ' ').append(1, '+');
      if (at >= 16) out_.append(1, digits[(at >> 4) & 15]);
      out_.append(1, digits[at & 15]).append(at >= 16 ? 1 : 2, ' ');
      out_.append(l->finding != nullptr ? FindingText(*l) : l->text).append(1, '\n');
    }
  }

  // The row with each byte's pair and character in the colour of its region:
  // a colour is given where it changes, and reset at the end of each column.
  void ColourRow(std::string_view line, size_t hexAt, size_t count, uint64_t offset) {
    const char* colours[16];
    for (size_t k = 0; k < count; ++k) colours[k] = ColourAt(offset + k);
    std::string& s = text_;
    s.assign(line.substr(0, hexAt));
    const auto column = [&](size_t at, size_t width, size_t step) {
      const char* now = nullptr;
      for (size_t k = 0; k < count; ++k) {
        if (colours[k] != now) s.append(now = colours[k]);
        s.append(line.substr(at + step * k, width));
        if (k + 1 < count && step > width) s.append(step - width, ' ');
      }
      if (count != 0) s.append(kReset);
    };
    column(hexAt, 2, 3);
    const size_t chars = hexAt + 3 * 16 + 1;  // after the bar that ends the pairs
    s.append(line.substr(hexAt + 3 * count - (count != 0 ? 1 : 0), chars - (hexAt + 3 * count) + (count != 0 ? 1 : 0)));
    column(chars, 1, 1);
    s.append(line.substr(chars + count));
    s += '\n';
    out_.append(s);
  }

  // A row of the table: "|LABEL|" and the columns; false for the frame.
  static bool RowOffset(std::string_view line, uint64_t* offset, size_t* hexAt) {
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

  FILE* file_;
  std::string out_;  // what waits to be written to file_
  const PakInput& in_;
  const uint64_t start_, end_;
  const bool annotate_, color_;
  FILE* table_ = nullptr;
  std::string pending_;  // what the table wrote past its last whole line
  std::vector<Piece> pieces_;
  std::vector<OpenPiece> open_;
  std::vector<size_t> met_;  // the printers whose blocks the bytes meet
  std::optional<Line> directoryLine_;  // the directory's own line
  bool directoryWritten_ = false;
  std::vector<Line> findings_;
  size_t finding_ = 0;
  std::vector<const Line*> row_;
  std::string text_;
};

}  // namespace

const char* ByteColour(RegionKind kind) {
  switch (kind) {
    case RegionKind::kHeader: return "\033[33m";
    case RegionKind::kDirectory: return "\033[93m";
    case RegionKind::kDescriptor: return "\033[1;94m";
    case RegionKind::kUiBlock: return "\033[32m";
    case RegionKind::kUiEntry: return "\033[92m";
    case RegionKind::kConstraint: return "\033[35m";
    case RegionKind::kString: return "\033[95m";
    case RegionKind::kTable: return "\033[36m";
    case RegionKind::kFile:
    case RegionKind::kBlock:
    case RegionKind::kSegment:
    case RegionKind::kFinding: break;
  }
  return "\033[90m";  // claimed by nothing
}

bool DumpTableAnnotated(FILE* out, const PakInput& in, uint64_t start, uint64_t size,
                        const std::vector<Finding>& findings, bool annotate, bool color) {
  Annotator annotator(out, in, start, size, findings, annotate, color);
  if (annotator.table() == nullptr) return DumpPart(out, in, start, size, "table");
  std::unique_ptr<uint8_t[]> piece(new uint8_t[kPieceSize]);
  FileTableDump rows(annotator.table(), start, size);
  bool read = true;
  uint64_t done = 0;
  // The part's bytes up to `until` into the table.
  const auto rowsTo = [&](uint64_t until) {
    while (read && done < until) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceSize, until - done));
      read = in.source->Read(start + done, n, piece.get());
      if (read) rows.Put(ByteSpan{piece.get(), n});
      done += n;
    }
  };
  // The pieces are made on the cores, a few ahead of the rows, and opened
  // in order; the rows before the next piece are written meanwhile.
  // A part of a few pieces (the header, a directory of a few records, a
  // printer) is not worth a thread.
  size_t opened = 0;
  rowsTo(annotator.RowsBefore(0));
  const auto use = [&](OpenPiece&& p) {
    annotator.Open(std::move(p));
    rowsTo(annotator.RowsBefore(++opened));
  };
  constexpr size_t kPiecesForThreads = 16;
  if (annotator.pieces() < kPiecesForThreads)
    for (size_t k = 0; k < annotator.pieces(); ++k) use(annotator.Prepare(k));
  else
    ParallelInOrder(annotator.pieces(), ParallelWorkers(annotator.pieces()) + 1,
                    [&](size_t k) { return annotator.Prepare(k); }, use);
  rowsTo(size);
  if (read)
    rows.Finish();
  else
    rows.Cut();
  annotator.End();
  return read;
}
