// The driver's built-in dictionary of 637 words that encoded strings refer
// to: one pool of the words, each followed by its NUL, and a table of 16-bit
// offsets into the pool in word-number order.
#pragma once

#include <cstdint>
#include <string_view>

struct TokenDictionaryData {
  const char* pool;
  uint32_t poolSize;         // 6,021 bytes
  const uint16_t* offsets;   // one per word
  uint32_t wordCount;        // 637
};

extern const TokenDictionaryData TokenDictionary;

// Word n (without its NUL); empty for a number outside the dictionary.
std::string_view TokenWord(int32_t n);
