/*
 * Expands one word list at compile time into a character pool, a length table and an offset table,
 * so that index n means the same word in each. A lookup checks the number, then slices the pool by
 * offset and length without searching for a NUL.
 */
#include "format/dictionary.h"

#include <array>

namespace {

// One pool: every word followed by its NUL.
constexpr char kPool[] =
#define TOKEN_WORD(n, w) w "\0"
#include "format/dictionary_words.def"
#undef TOKEN_WORD
    ;

constexpr uint16_t kLengths[] = {
#define TOKEN_WORD(n, w) sizeof(w) - 1,
#include "format/dictionary_words.def"
#undef TOKEN_WORD
};

constexpr uint32_t kWordCount = sizeof(kLengths) / sizeof(kLengths[0]);

constexpr std::array<uint16_t, kWordCount> MakeOffsets() {
  std::array<uint16_t, kWordCount> offsets{};
  uint16_t at = 0;
  for (uint32_t i = 0; i < kWordCount; ++i) {
    offsets[i] = at;
    // The extra 1 steps over the word's NUL; 16 bits suffice for a pool of 6021 bytes.
    at = static_cast<uint16_t>(at + kLengths[i] + 1);
  }
  return offsets;
}
constexpr std::array<uint16_t, kWordCount> kOffsets = MakeOffsets();

static_assert(kWordCount == 637);
static_assert(sizeof(kPool) - 1 == 6021);  // the literal adds one NUL of its own

}  // namespace

const TokenDictionaryData TokenDictionary = {kPool, sizeof(kPool) - 1, kOffsets.data(), kWordCount};

std::string_view TokenWord(int32_t n) {
  if (n < 0 || static_cast<uint32_t>(n) >= kWordCount) return {};
  return std::string_view(kPool + kOffsets[n], kLengths[n]);
}
