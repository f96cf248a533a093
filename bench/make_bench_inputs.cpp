// Writes the inputs of bench/compare into a directory:
//   random.pak   one printer with a 256 MiB block of random bytes; random.bin that block alone
//   printers.pak 32,767 printers, each with a small block of its own
//   largest.pak  one printer with the largest well-formed block; largest.bin that block alone
//   large.pak    about 320 MiB: printers of the largest well-formed block, and one small one
//
//   make_bench_inputs --replicate IN.pak COUNT OUT.pak
// writes OUT.pak of COUNT printers whose blocks are those of IN.pak in turn,
// each under a name of its own: a large directory of real printers;
// --damaged-count the same with sNumOfPrinters 32767 over them, and
// --inserted with 4,096 bytes put in at a third of the file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "format/pak_records.h"

using namespace benchpak;

namespace {

bool WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool ReadFile(const std::string& path, Bytes* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  uint8_t buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out->insert(out->end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The signature and the blocks of a PAK file, in directory order.
bool ReadBlocks(const std::string& in, std::string* signature, std::vector<Bytes>* blocks) {
  Bytes file;
  if (!ReadFile(in, &file)) return false;
  const ByteSpan span{file.data(), file.size()};
  PakHeader header{};
  if (!ReadRecord(span, 0, &header) || header.sNumOfPrinters <= 0) {
    std::fprintf(stderr, "make_bench_inputs: %s has no printers\n", in.c_str());
    return false;
  }
  for (int i = 0; i < header.sNumOfPrinters; ++i) {
    PrinterEntry e{};
    if (!ReadRecord(span, kPakHeaderSize + int64_t{i} * kPrinterEntrySize, &e) || !span.Has(e.ulDataOffset, e.ulDataSize))
      break;
    blocks->emplace_back(file.begin() + e.ulDataOffset, file.begin() + e.ulDataOffset + e.ulDataSize);
  }
  *signature = std::string(FieldText(header.szSignature, sizeof header.szSignature));
  return true;
}

// COUNT printers whose blocks are those of IN in turn, each under a name of its own.
bool Replicated(const std::string& in, int count, testkit::PakSpec* pak) {
  std::vector<Bytes> blocks;
  if (!ReadBlocks(in, &pak->signature, &blocks)) return false;
  for (int i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "Bench Printer %05d", i);
    pak->printers.push_back({.name = name, .data = blocks[static_cast<size_t>(i) % blocks.size()]});
  }
  return true;
}

// The hostile inputs: `kind` is "replicate" (a sound file), "damaged-count"
// (the count of the header set to 32,767 over the COUNT printers: the
// directory runs over their blocks) or "inserted" (4,096 zero bytes put in
// at a third of the file: every block after them read 4 KiB early).
int Write(const std::string& kind, const std::string& in, int count, const std::string& outPath) {
  testkit::PakSpec pak;
  if (!Replicated(in, count, &pak)) return 1;
  if (kind == "damaged-count") pak.sNumOfPrinters = 32767;
  Bytes file = testkit::BuildPak(pak);
  if (kind == "inserted") file.insert(file.begin() + static_cast<long>(file.size() / 3), 4096, 0);
  return WriteFile(outPath, file) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5) {
    const std::string mode = argv[1];
    for (const char* kind : {"replicate", "damaged-count", "inserted"})
      if (mode == std::string("--") + kind) return Write(kind, argv[2], std::atoi(argv[3]), argv[4]);
  }
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: make_bench_inputs DIR\n"
                 "       make_bench_inputs --replicate|--damaged-count|--inserted IN.pak COUNT OUT.pak\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Layout layout = Layout::Kestrel;
  {
    const Bytes block = RandomBytes(size_t{256} << 20);
    if (!WriteFile(dir + "/random.bin", block) || !WriteFile(dir + "/random.pak", OnePrinterPak(layout, "Random", block)))
      return 1;
  }
  if (!WriteFile(dir + "/printers.pak", ManyPrintersPak(layout, kMaxPrinters))) return 1;
  {
    const Bytes block = LargestBlock(layout);
    if (!WriteFile(dir + "/largest.bin", block) ||
        !WriteFile(dir + "/largest.pak", OnePrinterPak(layout, "Bench Printer 9000 PS3", block)))
      return 1;
  }
  if (!WriteFile(dir + "/large.pak", LargeFilePak(layout, size_t{320} << 20))) return 1;
  return 0;
}
