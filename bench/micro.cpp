// Micro benchmarks of the dumps, the decoder, the three formatted views and
// the directory walk, each reported in bytes of input per second. Output
// goes to /dev/null, so what is measured is the formatting, not a device.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_inputs.h"
#include "format/decode.h"
#include "inspector/dump.h"
#include "inspector/show.h"
#include "inspector/views.h"

using namespace benchpak;

namespace {

FILE* DevNull() {
  static FILE* f = std::fopen("/dev/null", "w");
  return f;
}

const Bytes& RandomBlock() {
  static const Bytes block = RandomBytes(size_t{16} << 20);
  return block;
}

const Bytes& Largest() {
  static const Bytes block = LargestBlock(Layout::Kestrel);
  return block;
}

// A PAK file with the most printers the directory can hold, in a temporary file.
const std::string& PrintersFile() {
  static const std::string path = [] {
    char name[] = "/tmp/kestrel-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    const Bytes pak = ManyPrintersPak(Layout::Kestrel, kMaxPrinters);
    if (fd < 0 || ::write(fd, pak.data(), pak.size()) != static_cast<ssize_t>(pak.size())) std::abort();
    ::close(fd);
    std::atexit([] { ::unlink(PrintersFile().c_str()); });
    return std::string(name);
  }();
  return path;
}

ByteSpan Span(const Bytes& b) { return ByteSpan{b.data(), b.size()}; }

PrinterEntry EntryFor(const Bytes& block) {
  PrinterEntry e{};
  std::snprintf(e.szPrinterName, sizeof e.szPrinterName, "Bench Printer 9000 PS3");
  e.ulDataOffset = 108;
  e.ulDataSize = static_cast<uint32_t>(block.size());
  return e;
}

void SetBytes(benchmark::State& state, size_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(perIteration));
}

// The raw form is one write of the whole block: what it shows is the cost of
// the call, not of the bytes, which /dev/null never looks at.
void BM_DumpBytesRaw(benchmark::State& state) {
  const Bytes& b = RandomBlock();
  for (auto _ : state) DumpBytes(DevNull(), Span(b), kDumpRaw);
  SetBytes(state, b.size());
}
BENCHMARK(BM_DumpBytesRaw);

void BM_DumpBytesHex(benchmark::State& state) {
  const Bytes& b = RandomBlock();
  for (auto _ : state) DumpBytes(DevNull(), Span(b), kDumpHex);
  SetBytes(state, b.size());
}
BENCHMARK(BM_DumpBytesHex);

void BM_DumpTable(benchmark::State& state) {
  const Bytes& b = RandomBlock();
  for (auto _ : state) DumpTable(DevNull(), Span(b));
  SetBytes(state, b.size());
}
BENCHMARK(BM_DumpTable);

// X and B by each formatting path the processor has.
void DumpByPath(benchmark::State& state, DumpForm form, DumpPath path) {
  if (!DumpPathAvailable(path)) {
    state.SkipWithError("this processor lacks the path");
    return;
  }
  const Bytes& b = RandomBlock();
  for (auto _ : state) {
    PieceDump dump(DevNull(), form, path);
    dump.Put(Span(b));
    dump.Finish();
  }
  SetBytes(state, b.size());
}
BENCHMARK_CAPTURE(DumpByPath, hex_table, DumpForm::kHex, DumpPath::kTable);
BENCHMARK_CAPTURE(DumpByPath, hex_ssse3, DumpForm::kHex, DumpPath::kSsse3);
BENCHMARK_CAPTURE(DumpByPath, hex_avx2, DumpForm::kHex, DumpPath::kAvx2);
BENCHMARK_CAPTURE(DumpByPath, table_table, DumpForm::kTable, DumpPath::kTable);
BENCHMARK_CAPTURE(DumpByPath, table_ssse3, DumpForm::kTable, DumpPath::kSsse3);
BENCHMARK_CAPTURE(DumpByPath, table_avx2, DumpForm::kTable, DumpPath::kAvx2);

void DecodeBench(benchmark::State& state, const std::string& encoded) {
  const ByteSpan s{reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()};
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeString(s, out));
    benchmark::ClobberMemory();
  }
  SetBytes(state, encoded.size());
}

void BM_DecodeStringTokens(benchmark::State& state) {
  static const std::string run = TokenRun(1 << 16);
  DecodeBench(state, run);
}
BENCHMARK(BM_DecodeStringTokens);

void BM_DecodeStringHex(benchmark::State& state) {
  static const std::string run = HexRun(1 << 16);
  DecodeBench(state, run);
}
BENCHMARK(BM_DecodeStringHex);

void BM_ShowStructure(benchmark::State& state) {
  const Bytes& b = Largest();
  const PrinterEntry e = EntryFor(b);
  for (auto _ : state) ShowStructure(DevNull(), e, Span(b), kKestrelProfile);
  SetBytes(state, b.size());
}
BENCHMARK(BM_ShowStructure)->Unit(benchmark::kMillisecond);

void BM_ShowReadable(benchmark::State& state) {
  const Bytes& b = Largest();
  const PrinterEntry e = EntryFor(b);
  for (auto _ : state) ShowReadable(DevNull(), e, Span(b), kKestrelProfile);
  SetBytes(state, b.size());
}
BENCHMARK(BM_ShowReadable)->Unit(benchmark::kMillisecond);

void BM_WritePpdListing(benchmark::State& state) {
  const Bytes& b = Largest();
  for (auto _ : state) WritePpdListing(DevNull(), Span(b), kKestrelProfile);
  SetBytes(state, b.size());
}
BENCHMARK(BM_WritePpdListing)->Unit(benchmark::kMillisecond);

// The directory: header and records read from the file, one line printed per printer.
void BM_ListPrinters(benchmark::State& state) {
  const std::string& path = PrintersFile();
  for (auto _ : state) benchmark::DoNotOptimize(ListPrinters(path.c_str(), kKestrelProfile, DevNull()));
  SetBytes(state, kPakHeaderSize + size_t{kPrinterEntrySize} * kMaxPrinters);
}
BENCHMARK(BM_ListPrinters)->Unit(benchmark::kMillisecond);

// A search that reads the whole directory to find the last printer.
void BM_FindLastPrinter(benchmark::State& state) {
  const std::string& path = PrintersFile();
  char name[64];
  std::snprintf(name, sizeof name, "bench printer %05d model %d", kMaxPrinters - 1, (kMaxPrinters - 1) % 97);
  for (auto _ : state) benchmark::DoNotOptimize(ShowPrinter(path.c_str(), name, View::D, kKestrelProfile, DevNull()));
  SetBytes(state, kPakHeaderSize + size_t{kPrinterEntrySize} * kMaxPrinters);
}
BENCHMARK(BM_FindLastPrinter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
