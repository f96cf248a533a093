#include "inspector/dump.h"

#include <cstring>
#include <memory>
#include <new>

#include "format/ascii.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTREL_DUMP_SSSE3 1
#endif

// The dumps write hundreds of megabytes for a large block, so they format
// with tables into a large buffer and hand it to the stream in few writes.
// Where the processor has SSSE3 (every x86-64 of the last fifteen years), a
// line of X or a row of B is made with a few vector shuffles, and with AVX2
// two of them at once; elsewhere a table of the 256 pairs does it a byte at a
// time. Every way gives the same bytes: one loop over the lines and one over
// the rows serve them all, each taking the way's writer as a parameter.

// The loops are inlined into one function per way, compiled for that way's
// instruction set, so that the writer's vector code is inlined in turn.
#if defined(__GNUC__) || defined(__clang__)
#define KESTREL_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define KESTREL_ALWAYS_INLINE inline
#endif

namespace {

// Formatting goes into this buffer and reaches the stream in large writes.
// Each write costs a system call, which on a host with the usual mitigations
// costs as much as formatting a few kilobytes, so the buffer is large; if it
// cannot be had, a small one does the same work in more writes.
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

// A table row shows 16 bytes. A whole row is written as the hexadecimal
// column (48 characters), "|", the 16 characters of the character column
// and "|\n|", 68 characters (the last bar opens the next row), followed by
// the next row's label and its bar. Room for a row: the 68 characters and a
// label of up to 16 digits with its bar (the label writes 16 bytes at least).
constexpr size_t kRowBytes = 16;
constexpr size_t kRowChars = 68;
constexpr size_t kRowRoom = kRowChars + 17;

// A row of r = 1 to 16 bytes after its label, as the last row of a table
// is written: blanks fill both columns, and "|\n" closes it.
inline char* PutLastRowOf(char* p, const uint8_t* in, size_t r) {
  p = PutPairs(p, in, r);
  for (size_t k = r; k < kRowBytes; ++k, p += 3) std::memcpy(p, "   ", 3);
  *p++ = '|';
  p = PutShown(p, in, r);
  for (size_t k = r; k < kRowBytes; ++k) *p++ = ' ';
  *p++ = '|';
  *p++ = '\n';
  return p;
}

// ---- The writers --------------------------------------------------------
//
// A line writer has kAtOnce, Put (kAtOnce whole lines of in at p) and PutOne
// (one line). A row writer has kAtOnce, Put and PutOne alike, for rows that
// another row follows: each row is followed by the label of the next, whose
// offset is `next` for the first of them; they return the end of what they
// wrote.

struct TableLines {
  static constexpr size_t kAtOnce = 1;
  static void PutOne(char* p, const uint8_t* in) {
    PutPairs(p, in, kHexLineBytes);
    p[kHexLineChars - 1] = '\n';
  }
  static void Put(char* p, const uint8_t* in) { PutOne(p, in); }
};

struct TableRows {
  static constexpr size_t kAtOnce = 1;
  static char* PutOne(char* p, const uint8_t* in, uint64_t next, RowLabels& labels) {
    char* q = PutPairs(p, in, kRowBytes);
    *q++ = '|';
    q = PutShown(q, in, kRowBytes);
    std::memcpy(q, "|\n|", 3);
    p += kRowChars;
    return p + labels.Put(p, next);
  }
  static char* Put(char* p, const uint8_t* in, uint64_t next, RowLabels& labels) {
    return PutOne(p, in, next, labels);
  }
};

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

struct Ssse3Lines {
  static constexpr size_t kAtOnce = 1;
  __attribute__((target("ssse3"))) static void PutOne(char* p, const uint8_t* in) {
    __m128i a0, a1, b0, b1;
    HexChars(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), &a0, &a1);       // bytes 0 to 15
    HexChars(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 10)), &b0, &b1);  // bytes 10 to 25
    PutSpread(p, a0, kHexLine[0]);
    PutSpread(p + 16, _mm_alignr_epi8(a1, a0, 10), kHexLine[1]);  // bytes 5 to 12
    PutSpread(p + 32, a1, kHexLine[2]);
    PutSpread(p + 48, _mm_alignr_epi8(b1, b0, 12), kHexLine[3]);  // bytes 16 to 23
    PutSpread(p + 62, b1, kHexLine[4]);                           // bytes 18 to 25
  }
  __attribute__((target("ssse3"))) static void Put(char* p, const uint8_t* in) { PutOne(p, in); }
};

struct Ssse3Rows {
  static constexpr size_t kAtOnce = 1;
  __attribute__((target("ssse3"))) static char* PutOne(char* p, const uint8_t* in, uint64_t next,
                                                        RowLabels& labels) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    __m128i lo, hi;
    HexChars(v, &lo, &hi);
    PutSpread(p, lo, kRow[0]);
    PutSpread(p + 16, _mm_alignr_epi8(hi, lo, 10), kRow[1]);
    PutSpread(p + 32, hi, kRow[2]);
    PutShownColumn(p + 48, Shown(v));
    p += kRowChars;
    return p + labels.Put(p, next);
  }
  __attribute__((target("ssse3"))) static char* Put(char* p, const uint8_t* in, uint64_t next, RowLabels& labels) {
    return PutOne(p, in, next, labels);
  }
};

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

template <int kHalf>
__attribute__((target("avx2"))) inline __m128i Half(__m256i v) {
  return kHalf == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
}

struct Avx2Lines {
  static constexpr size_t kAtOnce = 2;
  __attribute__((target("avx2"))) static void Put(char* p, const uint8_t* in) {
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
  __attribute__((target("avx2"))) static void PutOne(char* p, const uint8_t* in) { Ssse3Lines::PutOne(p, in); }
};

struct Avx2Rows {
  static constexpr size_t kAtOnce = 2;
  // The two rows' columns are made together; the second row is stored
  // where the first one's label ends.
  template <int kHalf>
  __attribute__((target("avx2"))) static char* PutHalf(char* p, const __m256i (&hex)[3], __m256i shown,
                                                       uint64_t next, RowLabels& labels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Half<kHalf>(hex[0]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), Half<kHalf>(hex[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), Half<kHalf>(hex[2]));
    PutShownColumn(p + 48, Half<kHalf>(shown));
    p += kRowChars;
    return p + labels.Put(p, next);
  }
  __attribute__((target("avx2"))) static char* Put(char* p, const uint8_t* in, uint64_t next, RowLabels& labels) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i lo, hi;
    HexChars2(v, &lo, &hi);
    const __m256i hex[3] = {Spread2(lo, kRow[0]), Spread2(_mm256_alignr_epi8(hi, lo, 10), kRow[1]),
                            Spread2(hi, kRow[2])};
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(0x1F)), v);
    const __m256i nul = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
    const __m256i shown =
        _mm256_blendv_epi8(_mm256_blendv_epi8(v, _mm256_set1_epi8(0x7F), control), _mm256_set1_epi8(' '), nul);
    p = PutHalf<0>(p, hex, shown, next, labels);
    return PutHalf<1>(p, hex, shown, next + kRowBytes, labels);
  }
  __attribute__((target("avx2"))) static char* PutOne(char* p, const uint8_t* in, uint64_t next, RowLabels& labels) {
    return Ssse3Rows::PutOne(p, in, next, labels);
  }
};

bool HaveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

#endif  // KESTREL_DUMP_SSSE3

// ---- The two loops --------------------------------------------------------

// `lines` whole X lines of in, a buffer's fill at a time.
template <class Lines>
KESTREL_ALWAYS_INLINE void PutLinesWith(OutBuffer& buf, const uint8_t* in, size_t lines) {
  const size_t fill = buf.Size() / kHexLineChars;
  while (lines != 0) {
    size_t n = lines < fill ? lines : fill;
    lines -= n;
    char* p = buf.Reserve(n * kHexLineChars);
    buf.Commit(n * kHexLineChars);
    for (; n >= Lines::kAtOnce; n -= Lines::kAtOnce) {
      Lines::Put(p, in);
      in += Lines::kAtOnce * kHexLineBytes;
      p += Lines::kAtOnce * kHexLineChars;
    }
    for (; n != 0; --n, in += kHexLineBytes, p += kHexLineChars) Lines::PutOne(p, in);
  }
}

// `rows` whole rows of in, each followed by the label of the next row, whose
// offset is next for the first of them; a buffer's fill at a time.
template <class Rows>
KESTREL_ALWAYS_INLINE void PutRowsWith(OutBuffer& buf, RowLabels& labels, const uint8_t* in, size_t rows,
                                       uint64_t next) {
  const size_t fill = buf.Size() / kRowRoom;
  while (rows != 0) {
    size_t n = rows < fill ? rows : fill;
    rows -= n;
    char* const start = buf.Reserve(n * kRowRoom);
    char* p = start;
    for (; n >= Rows::kAtOnce; n -= Rows::kAtOnce, in += Rows::kAtOnce * kRowBytes, next += Rows::kAtOnce * kRowBytes)
      p = Rows::Put(p, in, next, labels);
    for (; n != 0; --n, in += kRowBytes, next += kRowBytes) p = Rows::PutOne(p, in, next, labels);
    buf.Commit(static_cast<size_t>(p - start));
  }
}

// One function per way, compiled for its instruction set.
void PutLinesTable(OutBuffer& buf, const uint8_t* in, size_t lines) { PutLinesWith<TableLines>(buf, in, lines); }
void PutRowsTable(OutBuffer& buf, RowLabels& labels, const uint8_t* in, size_t rows, uint64_t next) {
  PutRowsWith<TableRows>(buf, labels, in, rows, next);
}
#ifdef KESTREL_DUMP_SSSE3
__attribute__((target("ssse3"))) void PutLinesSsse3(OutBuffer& buf, const uint8_t* in, size_t lines) {
  PutLinesWith<Ssse3Lines>(buf, in, lines);
}
__attribute__((target("ssse3"))) void PutRowsSsse3(OutBuffer& buf, RowLabels& labels, const uint8_t* in, size_t rows,
                                                   uint64_t next) {
  PutRowsWith<Ssse3Rows>(buf, labels, in, rows, next);
}
__attribute__((target("avx2"))) void PutLinesAvx2(OutBuffer& buf, const uint8_t* in, size_t lines) {
  PutLinesWith<Avx2Lines>(buf, in, lines);
}
__attribute__((target("avx2"))) void PutRowsAvx2(OutBuffer& buf, RowLabels& labels, const uint8_t* in, size_t rows,
                                                 uint64_t next) {
  PutRowsWith<Avx2Rows>(buf, labels, in, rows, next);
}
#endif

constexpr char kRule[] = "     +------------------------------------------------+----------------+\n";
constexpr char kColumns[] = "     |+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n";
constexpr char kInnerRule[] = "+----+------------------------------------------------+----------------+\n";

}  // namespace

bool DumpPathAvailable(DumpPath path) {
  switch (path) {
    case DumpPath::kTable:
      return true;
#ifdef KESTREL_DUMP_SSSE3
    case DumpPath::kSsse3:
      return HaveSsse3();
    case DumpPath::kAvx2:
      return HaveAvx2();
#endif
    default:
      return false;
  }
}

DumpPath FastestDumpPath() {
  static const DumpPath fastest = DumpPathAvailable(DumpPath::kAvx2)    ? DumpPath::kAvx2
                                  : DumpPathAvailable(DumpPath::kSsse3) ? DumpPath::kSsse3
                                                                        : DumpPath::kTable;
  return fastest;
}

const char* DumpPathName(DumpPath path) {
  switch (path) {
    case DumpPath::kTable: return "table";
    case DumpPath::kSsse3: return "ssse3";
    case DumpPath::kAvx2: return "avx2";
  }
  return "";
}

// A hexadecimal line, or a table row, is written once all its bytes are
// there; the bytes of one that a piece leaves unfinished wait in `held`. A
// table row waits even when it is whole, until a byte after it shows that
// another row's label follows it (the last row has none).
struct PieceDump::State {
  State(FILE* out, DumpForm f, DumpPath p) : buf(out), form(f), path(DumpPathAvailable(p) ? p : DumpPath::kTable) {}

  OutBuffer buf;
  DumpForm form;
  DumpPath path;
  RowLabels labels;
  uint64_t written = 0;  // bytes whose lines or rows are written
  uint8_t held[kHexLineBytes];
  size_t heldCount = 0;

  void PutLines(const uint8_t* in, size_t lines) {
    switch (path) {
#ifdef KESTREL_DUMP_SSSE3
      case DumpPath::kAvx2: PutLinesAvx2(buf, in, lines); break;
      case DumpPath::kSsse3: PutLinesSsse3(buf, in, lines); break;
#endif
      default: PutLinesTable(buf, in, lines); break;
    }
    written += lines * kHexLineBytes;
  }

  void PutRows(const uint8_t* in, size_t rows) {
    const uint64_t next = written + kRowBytes;
    switch (path) {
#ifdef KESTREL_DUMP_SSSE3
      case DumpPath::kAvx2: PutRowsAvx2(buf, labels, in, rows, next); break;
      case DumpPath::kSsse3: PutRowsSsse3(buf, labels, in, rows, next); break;
#endif
      default: PutRowsTable(buf, labels, in, rows, next); break;
    }
    written += rows * kRowBytes;
  }

  // Moves up to `unit` - heldCount bytes of the piece into `held`.
  void Hold(const uint8_t*& in, size_t& n, size_t unit) {
    const size_t take = unit - heldCount < n ? unit - heldCount : n;
    std::memcpy(held + heldCount, in, take);
    heldCount += take;
    in += take;
    n -= take;
  }

  void PutHex(const uint8_t* in, size_t n) {
    if (heldCount != 0) {
      Hold(in, n, kHexLineBytes);
      if (heldCount < kHexLineBytes) return;
      PutLines(held, 1);
      heldCount = 0;
    }
    const size_t lines = n / kHexLineBytes;
    PutLines(in, lines);
    Hold(in += lines * kHexLineBytes, n -= lines * kHexLineBytes, kHexLineBytes);
  }

  void PutTable(const uint8_t* in, size_t n) {
    if (n == 0) return;
    if (written == 0 && heldCount == 0) buf.Put("|0000|");
    if (heldCount != 0) {
      Hold(in, n, kRowBytes);
      if (n == 0) return;  // whole or not, the held row waits for what follows
      PutRows(held, 1);
      heldCount = 0;
    }
    const size_t rows = (n - 1) / kRowBytes;  // the rows that a byte follows
    PutRows(in, rows);
    Hold(in += rows * kRowBytes, n -= rows * kRowBytes, kRowBytes);
  }

  // The last line of X, shorter than 26 bytes, ends with a blank.
  void PutLastLine() {
    PutPairs(buf.Reserve(3 * heldCount), held, heldCount);
    buf.Commit(3 * heldCount);
  }

  // The last row of the table.
  void PutLastRow() {
    if (heldCount == 0) return;
    char* const start = buf.Reserve(kRowRoom);
    buf.Commit(static_cast<size_t>(PutLastRowOf(start, held, heldCount) - start));
  }
};

PieceDump::PieceDump(FILE* out, DumpForm form, DumpPath path) : state_(new State(out, form, path)) {
  if (form == DumpForm::kTable) {
    state_->buf.Put(kRule);
    state_->buf.Put(kColumns);
    state_->buf.Put(kInnerRule);
  }
}

PieceDump::~PieceDump() = default;

void PieceDump::Put(ByteSpan piece) {
  if (state_->form == DumpForm::kHex)
    state_->PutHex(piece.data, piece.size);
  else
    state_->PutTable(piece.data, piece.size);
}

void PieceDump::Finish() {
  Cut();
  if (state_->form == DumpForm::kTable) {
    state_->buf.Put(kInnerRule);
    state_->buf.Put(kColumns);
    state_->buf.Put(kRule);
  }
  state_->buf.Flush();
}

void PieceDump::Cut() {
  if (state_->form == DumpForm::kHex)
    state_->PutLastLine();
  else
    state_->PutLastRow();
  state_->heldCount = 0;
  state_->buf.Flush();
}

void DumpBytes(FILE* out, ByteSpan block, uint32_t form) {
  if (form == kDumpRaw) {
    if (block.size != 0) std::fwrite(block.data, 1, block.size, out);
    return;
  }
  PieceDump dump(out, DumpForm::kHex);
  dump.Put(block);
  dump.Finish();
}

void DumpTable(FILE* out, ByteSpan block) {
  PieceDump dump(out, DumpForm::kTable);
  dump.Put(block);
  dump.Finish();
}

// ---- The table of a part of a file ---------------------------------------

namespace {

constexpr size_t kFileTableMaxLabel = 16;  // digits of the largest offset

// How many hexadecimal digits v takes, at least eight.
size_t LabelDigits(uint64_t v) {
  size_t n = 8;
  while (n < kFileTableMaxLabel && (v >> (4 * n)) != 0) ++n;
  return n;
}

constexpr char kColumnsBody[] = "|+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F |0123456789ABCDEF|\n";
constexpr char kRuleBody[] = "+------------------------------------------------+----------------+\n";

}  // namespace

struct FileTableDump::State {
  State(FILE* out, uint64_t first, size_t w) : buf(out), next(first), width(w) {}

  OutBuffer buf;
  uint64_t next;  // the label of the next row
  size_t width;   // digits of every label
  uint8_t held[kRowBytes];
  size_t heldCount = 0;

  void PutChars(char c, size_t n) {
    std::memset(buf.Reserve(n), c, n);
    buf.Commit(n);
  }
  // "+----+" over the label column, then the rule of the other two.
  void PutInnerRule() {
    buf.Put("+");
    PutChars('-', width);
    buf.Put(kRuleBody);
  }
  // The column names and the rule above them (below them in the foot),
  // indented past the label column.
  void PutColumns(bool head) {
    PutChars(' ', width + 1);
    buf.Put(head ? kRuleBody : kColumnsBody);
    PutChars(' ', width + 1);
    buf.Put(head ? kColumnsBody : kRuleBody);
  }
  // One row of n bytes (1 to 16), blanks filling both columns.
  void PutRow(const uint8_t* in, size_t n) {
    char* const start = buf.Reserve(kFileTableMaxLabel + 2 + kRowChars + 4);
    char* p = start;
    *p++ = '|';
    for (size_t i = width; i-- > 0;) *p++ = kHexDigits[(next >> (4 * i)) & 15];
    *p++ = '|';
    for (size_t k = 0; k < kRowBytes; ++k, p += 3) {
      if (k < n) {
        std::memcpy(p, kTables.pair[in[k]], 2);
        p[2] = ' ';
      } else {
        std::memcpy(p, "   ", 3);
      }
    }
    *p++ = '|';
    for (size_t k = 0; k < kRowBytes; ++k) *p++ = k >= n ? ' ' : in[k] >= 0x20 && in[k] <= 0x7E ? static_cast<char>(in[k]) : '.';
    *p++ = '|';
    *p++ = '\n';
    buf.Commit(static_cast<size_t>(p - start));
    next += n;
  }
};

FileTableDump::FileTableDump(FILE* out, uint64_t firstLabel, uint64_t size)
    : state_(new State(out, firstLabel, LabelDigits(size == 0 ? firstLabel : firstLabel + (size - 1) / kRowBytes * kRowBytes))) {
  state_->PutColumns(true);
  state_->PutInnerRule();
}

FileTableDump::~FileTableDump() = default;

void FileTableDump::Put(ByteSpan piece) {
  State& s = *state_;
  const uint8_t* in = piece.data;
  size_t n = piece.size;
  if (n == 0) return;
  if (s.heldCount != 0) {
    const size_t take = kRowBytes - s.heldCount < n ? kRowBytes - s.heldCount : n;
    std::memcpy(s.held + s.heldCount, in, take);
    s.heldCount += take;
    in += take;
    n -= take;
    if (s.heldCount < kRowBytes) return;
    s.PutRow(s.held, kRowBytes);
    s.heldCount = 0;
  }
  for (; n >= kRowBytes; in += kRowBytes, n -= kRowBytes) s.PutRow(in, kRowBytes);
  std::memcpy(s.held, in, n);
  s.heldCount = n;
}

void FileTableDump::Finish() {
  State& s = *state_;
  if (s.heldCount != 0) s.PutRow(s.held, s.heldCount);
  s.heldCount = 0;
  s.PutInnerRule();
  s.PutColumns(false);
  s.buf.Flush();
}

void FileTableDump::Cut() {
  State& s = *state_;
  if (s.heldCount != 0) s.PutRow(s.held, s.heldCount);
  s.heldCount = 0;
  s.buf.Flush();
}

void DumpFileTable(FILE* out, ByteSpan bytes, uint64_t firstLabel) {
  FileTableDump dump(out, firstLabel, bytes.size);
  dump.Put(bytes);
  dump.Finish();
}
