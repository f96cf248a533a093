#include "paktool/part_dump.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "inspector/dump.h"
#include "inspector/show.h"

namespace {

// The pieces a part is read and dumped in: a multiple of a table row.
constexpr size_t kPieceSize = size_t{1} << 17;

// The hexadecimal form is that of action X, 26 pairs a line, but ends its
// last line as a text file does.
void EndHexLine(FILE* out, bool hex, uint64_t bytes) {
  constexpr uint64_t kHexLineBytes = 26;
  if (hex && bytes % kHexLineBytes != 0) std::fputc('\n', out);
}

}  // namespace

bool DumpPart(FILE* out, const PakInput& in, uint64_t start, uint64_t size, const std::string& format) {
  std::unique_ptr<uint8_t[]> piece(new uint8_t[kPieceSize]);
  const bool table = format == "table";
  std::optional<FileTableDump> rows;
  std::optional<PieceDump> pairs;
  if (table)
    rows.emplace(out, start, size);
  else if (format == "hex")
    pairs.emplace(out, DumpForm::kHex);
  for (uint64_t done = 0; done < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPieceSize, size - done));
    if (!in.source->Read(start + done, n, piece.get())) {
      if (rows) rows->Cut();
      if (pairs) pairs->Cut();
      EndHexLine(out, pairs.has_value(), done);
      return false;
    }
    const ByteSpan bytes{piece.get(), n};
    if (rows)
      rows->Put(bytes);
    else if (pairs)
      pairs->Put(bytes);
    else
      std::fwrite(bytes.data, 1, bytes.size, out);
    done += n;
  }
  if (rows) rows->Finish();
  if (pairs) pairs->Finish();
  EndHexLine(out, pairs.has_value(), size);
  return true;
}
