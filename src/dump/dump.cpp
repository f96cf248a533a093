#include "dump/dump.h"

#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Formatting goes into this buffer and reaches the stream in large writes.
class OutBuffer {
 public:
  explicit OutBuffer(FILE* out) : out_(out) {}
  ~OutBuffer() { Flush(); }
  // Room for n more bytes, flushing first when needed (n <= kSize).
  char* Reserve(size_t n) {
    if (used_ + n > kSize) Flush();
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

 private:
  static constexpr size_t kSize = 1 << 16;
  FILE* out_;
  size_t used_ = 0;
  char buf_[kSize];
};

// The character column's form of a byte: NUL as a blank, other control
// bytes as 0x7F, the rest as they are.
inline char TableChar(uint8_t b) {
  if (b == 0) return ' ';
  if (b < 0x20) return '\x7F';
  return static_cast<char>(b);
}

// "%04X" of an offset.
size_t PutLabel(char* p, uint64_t offset) {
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
  size_t column = 0;
  size_t i = 0;
  while (i < block.size) {
    size_t n = block.size - i;
    if (n > 4096) n = 4096;
    char* p = buf.Reserve(3 * n);
    for (size_t k = 0; k < n; ++k) {
      const uint8_t b = block.data[i + k];
      p[0] = kHexDigits[b >> 4];
      p[1] = kHexDigits[b & 15];
      if (++column == 26) {
        p[2] = '\n';
        column = 0;
      } else {
        p[2] = ' ';
      }
      p += 3;
    }
    buf.Commit(3 * n);
    i += n;
  }
}

void DumpTable(FILE* out, ByteSpan block) {
  OutBuffer buf(out);
  buf.Put(kRule);
  buf.Put(kColumns);
  buf.Put(kInnerRule);
  if (block.size != 0) buf.Put("|0000|");
  size_t i = 0;
  while (i < block.size) {
    const size_t r = block.size - i < 16 ? block.size - i : 16;
    // A row with its label for the next one: at most 48 + 2 + 16 + 2 + 18 bytes.
    char* const start = buf.Reserve(96);
    char* p = start;
    for (size_t k = 0; k < r; ++k) {
      const uint8_t b = block.data[i + k];
      *p++ = kHexDigits[b >> 4];
      *p++ = kHexDigits[b & 15];
      *p++ = ' ';
    }
    if (r == 16) {
      *p++ = '|';
    } else {
      for (size_t k = r; k < 16; ++k) {
        std::memcpy(p, "   ", 3);
        p += 3;
      }
      *p++ = '|';
    }
    for (size_t k = 0; k < r; ++k) *p++ = TableChar(block.data[i + k]);
    for (size_t k = r; k < 16; ++k) *p++ = ' ';
    *p++ = '|';
    *p++ = '\n';
    i += r;
    if (i < block.size) {
      *p++ = '|';
      p += PutLabel(p, i);
      *p++ = '|';
    }
    buf.Commit(static_cast<size_t>(p - start));
  }
  buf.Put(kInnerRule);
  buf.Put(kColumns);
  buf.Put(kRule);
}
