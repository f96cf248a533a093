// The three dumps written out from their rules, a byte at a time, as the
// expected texts of the dump tests: the hexadecimal form with its column
// counter, the table with its row counter and labels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace dumprules {

// Whole outputs of megabytes compared, with the first difference and the
// text around it in the message instead of both texts.
inline ::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure() << "lengths " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << at << ":\n  actual:   \""
                                       << actual.substr(from, 80) << "\"\n  expected: \"" << expected.substr(from, 80)
                                       << "\"";
}

inline const std::string kTableHead =
    "     +------------------------------------------------+----------------+\n"
    "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "+----+------------------------------------------------+----------------+\n";
inline const std::string kTableFoot =
    "+----+------------------------------------------------+----------------+\n"
    "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n"
    "     +------------------------------------------------+----------------+\n";

// "%02X".
inline std::string Pair(unsigned char b) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 15]};
}

// "%02X" and a blank after each byte; a line end in place of the blank once
// the column counter passes 75.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  out.reserve(3 * bytes.size());
  int16_t column = 0;
  for (unsigned char b : bytes) {
    out += Pair(b);
    column = static_cast<int16_t>(column + 3);
    if (column > 75) {
      out += '\n';
      column = 0;
    } else {
      out += ' ';
    }
  }
  return out;
}

// The character column's form of a byte.
inline char Shown(unsigned char b) { return b == 0 ? ' ' : b < 0x20 ? '\x7F' : static_cast<char>(b); }

// The table's rows, without its head and foot: "|%04X|" labels, "%02X"
// pairs, the character column after every 16th byte, and a last row filled
// with blanks.
inline std::string TableRows(const std::string& bytes) {
  std::string out;
  out.reserve(5 * bytes.size());
  if (!bytes.empty()) out += "|0000|";
  uint16_t row = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out += Pair(static_cast<unsigned char>(bytes[i]));
    ++row;
    if (row == 16) {
      out += " |";
      for (size_t k = i - 15; k <= i; ++k) out += Shown(static_cast<unsigned char>(bytes[k]));
      if (i + 1 < bytes.size()) {
        char label[24];
        std::snprintf(label, sizeof label, "|\n|%04zX|", i + 1);
        out += label;
      } else {
        out += "|\n";
      }
      row = 0;
    } else {
      out += ' ';
    }
  }
  if (row != 0) {
    for (uint16_t k = row; k < 16; ++k) out += "   ";
    out += '|';
    for (size_t k = bytes.size() - row; k < bytes.size(); ++k) out += Shown(static_cast<unsigned char>(bytes[k]));
    out += std::string(16 - row, ' ');
    out += "|\n";
  }
  return out;
}

inline std::string Table(const std::string& bytes) { return kTableHead + TableRows(bytes) + kTableFoot; }

// n bytes that hold every value, in an order that changes from one row and
// line to the next.
inline std::string Mixed(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 0x2545F491u;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>(i % 7 == 0 ? i : x >> 24);
  }
  return s;
}

}  // namespace dumprules
