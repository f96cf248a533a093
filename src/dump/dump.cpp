#include "dump/dump.h"

#include <cstring>
#include <memory>
#include <new>

#include "devdata/ascii.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTREL_DUMP_SSSE3 1
#endif

// The dumps write hundreds of megabytes for a large block, so they format
// with tables into a large buffer and hand it to the stream in few writes.
// Where the processor has SSSE3 (every x86-64 of the last fifteen years), a
// line of X or a row of B is made with a few vector shuffles, and with AVX2
// two of them at once; elsewhere a table of the 256 pairs does it a byte at a
// time. Every way gives the same bytes.

namespace {

// Formatting goes into this buffer and reaches the stream in large writes.
// Each write costs a system call, which on a host with the usual mitigations
// costs as much as formatting a few kilobytes, so the buffer is large; if it
// cannot be had, a small one on the stack does the same work in more writes.
class OutBuffer {
 public:
  explicit OutBuffer(FILE* out) : out_(out), heap_(new (std::nothrow) char[kLarge]) {
    if (heap_) {
      buf_ = heap_.get();
      size_ = kLarge;
    }
  }
  ~OutBuffer() { Flush(); }
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  // Room for n more bytes, flushing first when needed (n <= Size()).
  char* Reserve(size_t n) {
    if (used_ + n > size_) Flush();
    return buf_ + used_;
  }
  void Commit(size_t n) { used_ += n; }
  void Put(const char* s, size_t n) {
    std::memcpy(Reserve(n), s, n);
    used_ += n;
  }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void Flush() {
    if (used_ != 0) std::fwrite(buf_, 1, used_, out_);
    used_ = 0;
  }
  size_t Size() const { return size_; }

  // The smallest size: room for one whole row or line.
  static constexpr size_t kSmall = 4096;

 private:
  static constexpr size_t kLarge = size_t{1} << 19;
  FILE* out_;
  std::unique_ptr<char[]> heap_;
  char small_[kSmall];
  char* buf_ = small_;
  size_t size_ = kSmall;
  size_t used_ = 0;
};

// "%02X" of every byte value, and the character column's form of it: NUL as
// a blank, other control bytes as 0x7F, the rest as they are.
struct Tables {
  char pair[256][2];
  char shown[256];
  constexpr Tables() : pair(), shown() {
    for (int b = 0; b < 256; ++b) {
      pair[b][0] = kHexDigits[b >> 4];
      pair[b][1] = kHexDigits[b & 15];
      shown[b] = b == 0 ? ' ' : b < 0x20 ? '\x7F' : static_cast<char>(b);
    }
  }
};
constexpr Tables kTables;

// "%04X" of an offset: at least four digits, more as the offset needs.
inline size_t PutLabel(char* p, uint64_t offset) {
  char digits[16];
  size_t n = 0;
  do {
    digits[n++] = kHexDigits[offset & 15];
    offset >>= 4;
  } while (offset != 0);
  while (n < 4) digits[n++] = '0';
  for (size_t i = 0; i < n; ++i) p[i] = digits[n - 1 - i];
  return n;
}

// The labels of consecutive rows, each followed by its closing bar. The
// offsets grow by 16, so the last digit is always 0, the one before it is
// the only one that changes from one row to the next, and the digits before
// those change only every 16 rows: the label is kept ready as text with a
// place for that one digit.
class RowLabels {
 public:
  // "%04X|" with next at p; returns its length. Writes 16 bytes or more.
  size_t Put(char* p, uint64_t next) {
    if ((next >> 8) != high_ || len_ == 0) {
      high_ = next >> 8;
      len_ = PutLabel(text_, next);
      text_[len_] = '|';
    }
    if (len_ + 1 > 16) {  // offsets of 2^60 and more: the whole label each time
      const size_t n = PutLabel(p, next);
      p[n] = '|';
      return n + 1;
    }
    std::memcpy(p, text_, 16);
    p[len_ - 2] = kHexDigits[(next >> 4) & 15];
    return len_ + 1;
  }

 private:
  char text_[24] = {};
  size_t len_ = 0;
  uint64_t high_ = 0;
};

// The pairs of n bytes, each followed by a blank: 3n characters.
inline char* PutPairs(char* p, const uint8_t* in, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    std::memcpy(p, kTables.pair[in[k]], 2);
    p[2] = ' ';
    p += 3;
  }
  return p;
}

inline char* PutShown(char* p, const uint8_t* in, size_t n) {
  for (size_t k = 0; k < n; ++k) *p++ = kTables.shown[in[k]];
  return p;
}

// The form X takes: a line of 26 pairs, each followed by a blank but the
// last, which a line end follows.
constexpr size_t kHexLineBytes = 26;
constexpr size_t kHexLineChars = 3 * kHexLineBytes;

// A table row shows 16 bytes.
constexpr size_t kRowBytes = 16;

#ifdef KESTREL_DUMP_SSSE3

// Shuffle masks that spread hexadecimal characters into the three-column
// layout "HL HL HL ...". Output character o (counting from the start of the
// line or row) shows byte o / 3: its high digit for o % 3 == 0, its low
// digit for 1; o % 3 == 2 is the separator, which the shuffle leaves 0.
// `first` is the byte whose high digit is character 0 of the source vector.
struct SpreadMask {
  alignas(16) int8_t idx[16];
  alignas(16) char sep[16];
};
constexpr SpreadMask MakeSpread(int base, int first, int lineEnd) {
  SpreadMask m{};
  for (int j = 0; j < 16; ++j) {
    const int o = base + j;
    const int r = o % 3;
    m.idx[j] = r == 2 ? static_cast<int8_t>(-128) : static_cast<int8_t>(2 * (o / 3 - first) + r);
    m.sep[j] = r != 2 ? '\0' : o == lineEnd ? '\n' : ' ';
  }
  return m;
}

// The five 16-character pieces of an X line (characters 0, 16, 32, 48 and
// 62; the last two overlap in two characters that both write alike).
constexpr SpreadMask kHexLine[5] = {
    MakeSpread(0, 0, 77), MakeSpread(16, 5, 77), MakeSpread(32, 8, 77), MakeSpread(48, 16, 77), MakeSpread(62, 18, 77),
};
// The three pieces of a table row's hexadecimal column.
constexpr SpreadMask kRow[3] = {MakeSpread(0, 0, -1), MakeSpread(16, 5, -1), MakeSpread(32, 8, -1)};

__attribute__((target("ssse3"))) inline void HexChars(__m128i v, __m128i* lo, __m128i* hi) {
  const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i h = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  const __m128i l = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
  *lo = _mm_unpacklo_epi8(h, l);  // bytes 0 to 7, high digit first
  *hi = _mm_unpackhi_epi8(h, l);  // bytes 8 to 15
}

__attribute__((target("ssse3"))) inline void PutSpread(char* p, __m128i chars, const SpreadMask& m) {
  const __m128i spread = _mm_shuffle_epi8(chars, _mm_load_si128(reinterpret_cast<const __m128i*>(m.idx)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_or_si128(spread, _mm_load_si128(reinterpret_cast<const __m128i*>(m.sep))));
}

// `lines` whole X lines of in, 78 characters each, at p.
__attribute__((target("ssse3"))) void PutHexLinesSsse3(char* p, const uint8_t* in, size_t lines) {
  for (size_t i = 0; i < lines; ++i, in += kHexLineBytes, p += kHexLineChars) {
    __m128i a0, a1, b0, b1;
    HexChars(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), &a0, &a1);       // bytes 0 to 15
    HexChars(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 10)), &b0, &b1);  // bytes 10 to 25
    PutSpread(p, a0, kHexLine[0]);
    PutSpread(p + 16, _mm_alignr_epi8(a1, a0, 10), kHexLine[1]);  // bytes 5 to 12
    PutSpread(p + 32, a1, kHexLine[2]);
    PutSpread(p + 48, _mm_alignr_epi8(b1, b0, 12), kHexLine[3]);  // bytes 16 to 23
    PutSpread(p + 62, b1, kHexLine[4]);                           // bytes 18 to 25
  }
}

// The character column of 16 bytes.
__attribute__((target("ssse3"))) inline __m128i Shown(__m128i v) {
  // NUL as a blank, 0x01 to 0x1F as 0x7F, the rest unchanged.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  const __m128i nul = _mm_cmpeq_epi8(v, _mm_setzero_si128());
  const __m128i shown = _mm_or_si128(_mm_andnot_si128(control, v), _mm_and_si128(control, _mm_set1_epi8(0x7F)));
  return _mm_or_si128(_mm_andnot_si128(nul, shown), _mm_and_si128(nul, _mm_set1_epi8(' ')));
}

// "|" and the first 15 characters at p, the 16th and "|\n|" at p + 16.
__attribute__((target("ssse3"))) inline void PutShownColumn(char* p, __m128i shown) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_slli_si128(shown, 1), _mm_cvtsi32_si128('|')));
  const uint32_t tail = static_cast<uint32_t>(_mm_extract_epi16(shown, 7)) >> 8 | uint32_t{'|'} << 8 |
                        uint32_t{'\n'} << 16 | uint32_t{'|'} << 24;
  std::memcpy(p + 16, &tail, 4);
}

// A whole row: the hexadecimal column (48 characters), "|", the 16
// characters of the character column and "|\n|", 68 characters at p (the
// last bar opens the next row; a last row uses only 67 of them).
__attribute__((target("ssse3"))) inline void PutRowSsse3(char* p, const uint8_t* in) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i lo, hi;
  HexChars(v, &lo, &hi);
  PutSpread(p, lo, kRow[0]);
  PutSpread(p + 16, _mm_alignr_epi8(hi, lo, 10), kRow[1]);
  PutSpread(p + 32, hi, kRow[2]);
  PutShownColumn(p + 48, Shown(v));
}

// With AVX2 the same steps run on two lines or rows at once, one in each
// 128-bit half of the registers (the shuffles work within each half).
__attribute__((target("avx2"))) inline __m256i Load2(const uint8_t* first, const uint8_t* second) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
}

__attribute__((target("avx2"))) inline void HexChars2(__m256i v, __m256i* lo, __m256i* hi) {
  const __m256i digits = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
                                          '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i h = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  const __m256i l = _mm256_shuffle_epi8(digits, _mm256_and_si256(v, nibble));
  *lo = _mm256_unpacklo_epi8(h, l);
  *hi = _mm256_unpackhi_epi8(h, l);
}

// The spread of both halves.
__attribute__((target("avx2"))) inline __m256i Spread2(__m256i chars, const SpreadMask& m) {
  const __m256i idx = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m.idx)));
  const __m256i sep = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m.sep)));
  return _mm256_or_si256(_mm256_shuffle_epi8(chars, idx), sep);
}

// The first half stored at p, the second at q.
__attribute__((target("avx2"))) inline void PutSpread2(char* p, char* q, __m256i chars, const SpreadMask& m) {
  const __m256i v = Spread2(chars, m);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_extracti128_si256(v, 1));
}

__attribute__((target("avx2"))) void PutHexLinesAvx2(char* p, const uint8_t* in, size_t lines) {
  for (; lines >= 2; lines -= 2, in += 2 * kHexLineBytes, p += 2 * kHexLineChars) {
    const uint8_t* in2 = in + kHexLineBytes;
    char* const q = p + kHexLineChars;
    __m256i a0, a1, b0, b1;
    HexChars2(Load2(in, in2), &a0, &a1);
    HexChars2(Load2(in + 10, in2 + 10), &b0, &b1);
    PutSpread2(p, q, a0, kHexLine[0]);
    PutSpread2(p + 16, q + 16, _mm256_alignr_epi8(a1, a0, 10), kHexLine[1]);
    PutSpread2(p + 32, q + 32, a1, kHexLine[2]);
    PutSpread2(p + 48, q + 48, _mm256_alignr_epi8(b1, b0, 12), kHexLine[3]);
    PutSpread2(p + 62, q + 62, b1, kHexLine[4]);
  }
  if (lines != 0) PutHexLinesSsse3(p, in, lines);
}

// Two whole rows as PutRowSsse3 writes them, the first at p, the second at
// q (which the caller finds after finishing the first).
struct RowPair {
  __m256i hex[3];
  __m256i shown;
};
__attribute__((target("avx2"))) inline RowPair MakeRowPair(const uint8_t* in) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  RowPair r;
  __m256i lo, hi;
  HexChars2(v, &lo, &hi);
  r.hex[0] = Spread2(lo, kRow[0]);
  r.hex[1] = Spread2(_mm256_alignr_epi8(hi, lo, 10), kRow[1]);
  r.hex[2] = Spread2(hi, kRow[2]);
  const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(0x1F)), v);
  const __m256i nul = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
  r.shown = _mm256_blendv_epi8(_mm256_blendv_epi8(v, _mm256_set1_epi8(0x7F), control), _mm256_set1_epi8(' '), nul);
  return r;
}

template <int kHalf>
__attribute__((target("avx2"))) inline __m128i Half(__m256i v) {
  return kHalf == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
}

template <int kHalf>
__attribute__((target("avx2"))) inline void PutRowHalf(char* p, const RowPair& r) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Half<kHalf>(r.hex[0]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), Half<kHalf>(r.hex[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), Half<kHalf>(r.hex[2]));
  PutShownColumn(p + 48, Half<kHalf>(r.shown));
}

bool HaveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

#endif  // KESTREL_DUMP_SSSE3

void PutHexLinesScalar(char* p, const uint8_t* in, size_t lines) {
  for (size_t i = 0; i < lines; ++i, in += kHexLineBytes, p += kHexLineChars) {
    PutPairs(p, in, kHexLineBytes);
    p[kHexLineChars - 1] = '\n';
  }
}

void PutHexLines(char* p, const uint8_t* in, size_t lines) {
#ifdef KESTREL_DUMP_SSSE3
  if (HaveAvx2()) return PutHexLinesAvx2(p, in, lines);
  if (HaveSsse3()) return PutHexLinesSsse3(p, in, lines);
#endif
  PutHexLinesScalar(p, in, lines);
}

// A whole row as PutRowSsse3 writes it.
inline void PutRowScalar(char* p, const uint8_t* in) {
  p = PutPairs(p, in, kRowBytes);
  *p++ = '|';
  p = PutShown(p, in, kRowBytes);
  std::memcpy(p, "|\n|", 3);
}

// After a whole row: the next row's label and its bar when another byte
// follows. Room for a row: 68 characters and a label of up to 16 digits
// with its bar (the label writes 16 bytes at least).
constexpr size_t kRowRoom = 68 + 17;
inline char* FinishRow(char* p, uint64_t next, size_t size, RowLabels& labels) {
  if (next >= size) return p + 67;
  p += 68;
  return p + labels.Put(p, next);
}

// The first `rows` whole rows of the block, a buffer's fill at a time.
void PutRowsScalar(OutBuffer& buf, ByteSpan block, size_t rows) {
  RowLabels labels;
  for (size_t row = 0; row < rows;) {
    const size_t fill = buf.Size() / kRowRoom;
    const size_t n = rows - row < fill ? rows - row : fill;
    char* const start = buf.Reserve(n * kRowRoom);
    char* p = start;
    for (size_t end = row + n; row < end; ++row) {
      PutRowScalar(p, block.data + kRowBytes * row);
      p = FinishRow(p, kRowBytes * (row + 1), block.size, labels);
    }
    buf.Commit(static_cast<size_t>(p - start));
  }
}

#ifdef KESTREL_DUMP_SSSE3
__attribute__((target("ssse3"))) void PutRowsSsse3(OutBuffer& buf, ByteSpan block, size_t rows) {
  RowLabels labels;
  for (size_t row = 0; row < rows;) {
    const size_t fill = buf.Size() / kRowRoom;
    const size_t n = rows - row < fill ? rows - row : fill;
    char* const start = buf.Reserve(n * kRowRoom);
    char* p = start;
    for (size_t end = row + n; row < end; ++row) {
      PutRowSsse3(p, block.data + kRowBytes * row);
      p = FinishRow(p, kRowBytes * (row + 1), block.size, labels);
    }
    buf.Commit(static_cast<size_t>(p - start));
  }
}

__attribute__((target("avx2"))) void PutRowsAvx2(OutBuffer& buf, ByteSpan block, size_t rows) {
  RowLabels labels;
  for (size_t row = 0; row < rows;) {
    const size_t fill = buf.Size() / kRowRoom;
    size_t n = rows - row < fill ? rows - row : fill;
    char* const start = buf.Reserve(n * kRowRoom);
    char* p = start;
    for (; n >= 2; n -= 2, row += 2) {
      const RowPair r = MakeRowPair(block.data + kRowBytes * row);
      PutRowHalf<0>(p, r);
      p = FinishRow(p, kRowBytes * (row + 1), block.size, labels);
      PutRowHalf<1>(p, r);
      p = FinishRow(p, kRowBytes * (row + 2), block.size, labels);
    }
    if (n != 0) {
      PutRowSsse3(p, block.data + kRowBytes * row);
      p = FinishRow(p, kRowBytes * (row + 1), block.size, labels);
      ++row;
    }
    buf.Commit(static_cast<size_t>(p - start));
  }
}
#endif

constexpr char kRule[] = "     +------------------------------------------------+----------------+\n";
constexpr char kColumns[] = "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n";
constexpr char kInnerRule[] = "+----+------------------------------------------------+----------------+\n";

}  // namespace

void DumpBytes(FILE* out, ByteSpan block, uint32_t form) {
  if (form == kDumpRaw) {
    if (block.size != 0) std::fwrite(block.data, 1, block.size, out);
    return;
  }
  // Pairs of upper-case digits, each followed by a blank, and by a line end
  // in place of the blank after every 26th byte.
  OutBuffer buf(out);
  const size_t linesPerFill = buf.Size() / kHexLineChars;
  const uint8_t* in = block.data;
  size_t lines = block.size / kHexLineBytes;
  while (lines != 0) {
    const size_t n = lines < linesPerFill ? lines : linesPerFill;
    PutHexLines(buf.Reserve(n * kHexLineChars), in, n);
    buf.Commit(n * kHexLineChars);
    in += n * kHexLineBytes;
    lines -= n;
  }
  // The last line, shorter than 26 bytes, ends with a blank.
  const size_t rest = block.size % kHexLineBytes;
  if (rest != 0) {
    PutPairs(buf.Reserve(3 * rest), in, rest);
    buf.Commit(3 * rest);
  }
}

void DumpTable(FILE* out, ByteSpan block) {
  OutBuffer buf(out);
  buf.Put(kRule);
  buf.Put(kColumns);
  buf.Put(kInnerRule);
  if (block.size != 0) buf.Put("|0000|");
  const size_t whole = block.size / kRowBytes;
#ifdef KESTREL_DUMP_SSSE3
  if (HaveAvx2())
    PutRowsAvx2(buf, block, whole);
  else if (HaveSsse3())
    PutRowsSsse3(buf, block, whole);
  else
#endif
    PutRowsScalar(buf, block, whole);
  const size_t i = whole * kRowBytes;
  // A last row of r bytes, 1 to 15: blanks fill both columns.
  const size_t r = block.size - i;
  if (r != 0) {
    char* const start = buf.Reserve(kRowRoom);
    char* p = PutPairs(start, block.data + i, r);
    for (size_t k = r; k < kRowBytes; ++k, p += 3) std::memcpy(p, "   ", 3);
    *p++ = '|';
    p = PutShown(p, block.data + i, r);
    for (size_t k = r; k < kRowBytes; ++k) *p++ = ' ';
    *p++ = '|';
    *p++ = '\n';
    buf.Commit(static_cast<size_t>(p - start));
  }
  buf.Put(kInnerRule);
  buf.Put(kColumns);
  buf.Put(kRule);
}

void DumpTable(FILE* out, ByteSpan bytes, uint64_t firstLabel) {
  if (firstLabel == 0) return DumpTable(out, bytes);
  // Bytes taken from the middle of a file: each row labelled with its own
  // offset, which need not be a multiple of 16. Rare and small, so a row at
  // a time.
  OutBuffer buf(out);
  buf.Put(kRule);
  buf.Put(kColumns);
  buf.Put(kInnerRule);
  for (size_t i = 0; i < bytes.size; i += kRowBytes) {
    const size_t r = bytes.size - i < kRowBytes ? bytes.size - i : kRowBytes;
    char* const start = buf.Reserve(kRowRoom + 2);
    char* p = start;
    *p++ = '|';
    p += PutLabel(p, firstLabel + i);
    *p++ = '|';
    p = PutPairs(p, bytes.data + i, r);
    for (size_t k = r; k < kRowBytes; ++k, p += 3) std::memcpy(p, "   ", 3);
    *p++ = '|';
    p = PutShown(p, bytes.data + i, r);
    for (size_t k = r; k < kRowBytes; ++k) *p++ = ' ';
    *p++ = '|';
    *p++ = '\n';
    buf.Commit(static_cast<size_t>(p - start));
  }
  buf.Put(kInnerRule);
  buf.Put(kColumns);
  buf.Put(kRule);
}
