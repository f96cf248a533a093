/*
 * Holds the stream that commands print to, writes messages to standard error under the program's
 * name, and ranks candidate names by how few edits part them from a typed one. Both name searches
 * rest on the same distance: one cuts off by closeness, the other by count.
 */
#include "paktool/common.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "format/ascii.h"
#include "kestrel_version.h"

namespace {
FILE* gOutput = nullptr;
}  // namespace

FILE* Output() { return gOutput != nullptr ? gOutput : stdout; }
void SetOutput(FILE* out) { gOutput = out; }

void Message(std::string_view what, std::string_view reason) {
  std::fprintf(stderr, "paktool: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(reason.size()), reason.data());
}

void Message(std::string_view reason) {
  std::fprintf(stderr, "paktool: %.*s\n", static_cast<int>(reason.size()), reason.data());
}

void PrintVersion() { std::fprintf(Output(), "paktool %s\n", KESTREL_VERSION); }

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    // One row of the table is kept: row[j] still holds the value for one letter less of a, and
    // diagonal the one for one letter less of both. "dmup" against "dump" gives 2, as swapped
    // letters cost two edits.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (AsciiUpper(a[i - 1]) == AsciiUpper(b[j - 1]) ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

std::vector<std::string> NearestCommands(std::string_view typed, const std::vector<std::string>& names) {
  // A slip of a letter or two; in a short name, of one.
  size_t best = typed.size() <= 3 ? 1 : 2;
  // best starts at the limit and can only fall, so a name further off than that gets in by its
  // prefix alone, where case counts.
  for (const std::string& n : names) best = std::min(best, EditDistance(typed, n));
  std::vector<std::string> near;
  for (const std::string& n : names)
    if (EditDistance(typed, n) == best || (!typed.empty() && n.compare(0, typed.size(), typed) == 0))
      near.push_back(n);
  return near;
}

std::vector<std::string> NearestNames(std::string_view typed, const std::vector<std::string>& names, size_t most) {
  std::vector<std::pair<size_t, size_t>> byDistance;  // distance, index
  for (size_t i = 0; i < names.size(); ++i) byDistance.emplace_back(EditDistance(typed, names[i]), i);
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> near;
  for (size_t k = 0; k < byDistance.size() && k < most; ++k) near.push_back(names[byDistance[k].second]);
  return near;
}
