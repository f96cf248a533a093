#include "paktool/block_reach.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// A mapping of private anonymous memory in small pages, so that the pages
// it touches can be told apart from those it leaves alone.
class Reserve {
 public:
  explicit Reserve(size_t size) : size_(size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    data_ = static_cast<uint8_t*>(p);
    // A large page would take in bytes around the ones touched.
    madvise(p, size, MADV_NOHUGEPAGE);
  }
  ~Reserve() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  Reserve(const Reserve&) = delete;
  Reserve& operator=(const Reserve&) = delete;

  uint8_t* data() const { return data_; }
  // The pages from `from` (a multiple of the page size) on untouched again.
  void Forget(size_t from) const { madvise(data_ + from, size_ - from, MADV_DONTNEED); }
  // Whether any page from `from` (a multiple of the page size) on was
  // read or written. Reading untouched memory maps the zero page, which
  // costs no memory but counts as present.
  bool Touched(size_t from) const {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kPagesAtOnce = 4096;
    std::vector<unsigned char> present(kPagesAtOnce);
    for (size_t at = from; at < size_;) {
      const size_t n = std::min(size_ - at, kPagesAtOnce * page);
      if (mincore(data_ + at, n, present.data()) != 0) return true;  // cannot tell: as if it were
      for (size_t k = 0; k < (n + page - 1) / page; ++k)
        if ((present[k] & 1) != 0) return true;
      at += n;
    }
    return false;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_;
};

}  // namespace

bool WithBlockReach(const PakInput& in, const PakInputPrinter& p, const std::function<void(ByteSpan)>& work,
                    size_t window) {
  const size_t n = static_cast<size_t>(p.heldSize);
  if (in.source->Failed()) return false;
  if (n <= window || in.source->Memory(p.ulDataOffset) != nullptr) {
    const PakBlock block = LoadBlock(in, p);
    if (!block.ok) return false;
    work(block.bytes);
    return true;
  }
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  window = (window + page - 1) / page * page;
  Reserve memory(n);
  if (memory.data() == nullptr) {
    in.source->Fail("a block of " + std::to_string(n) + " bytes: " + std::strerror(ENOMEM));
    return false;
  }
  size_t read = 0;  // the bytes read from the file so far
  for (;;) {
    const size_t want = std::min(window, n);
    if (!in.source->Read(p.ulDataOffset + read, want - read, memory.data() + read)) return false;
    read = want;
    work(ByteSpan{memory.data(), n});
    if (read == n || !memory.Touched(read)) return true;
    // The pages past what was read go back to untouched, and more is read.
    memory.Forget(read);
    window *= 2;
  }
}
