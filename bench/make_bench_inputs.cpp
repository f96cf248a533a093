// Writes the inputs of bench/compare into a directory:
//   random.pak   one printer with a 256 MiB block of random bytes; random.bin that block alone
//   printers.pak 32,767 printers, each with a small block of its own
//   largest.pak  one printer with the largest well-formed block; largest.bin that block alone
#include <cstdio>
#include <string>

#include "bench_inputs.h"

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_inputs DIR\n");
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
  return 0;
}
