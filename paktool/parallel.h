// Work on the printers of a file, each on its own: spread over the cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Calls fn(i) for every i below n, on up to 8 threads; returns when all are
// done. fn must touch nothing that another i touches.
template <typename Fn>
void ParallelFor(size_t n, Fn fn) {
  const size_t workers = std::min<size_t>({8, std::max(1u, std::thread::hardware_concurrency()), n});
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) fn(i);
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}
