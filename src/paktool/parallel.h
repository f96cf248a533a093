// Work on the printers of a file, each on its own: spread over the cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

// The threads for n printers: up to 8, one for every 4 printers. Starting a
// thread costs about what the work on a few small printers does, so a file of
// a few printers is worked on by the calling thread alone, and starts as
// fast as the inspectors.
inline size_t ParallelWorkers(size_t n) {
  constexpr size_t kPrintersPerThread = 4;
  return std::min<size_t>(
      {8, std::max(1u, std::thread::hardware_concurrency()), (n + kPrintersPerThread - 1) / kPrintersPerThread});
}

// Calls fn(i) for every i below n, on up to ParallelWorkers(n) threads; returns when all are
// done. fn must touch nothing that another i touches.
template <typename Fn>
void ParallelFor(size_t n, Fn fn) {
  const size_t workers = ParallelWorkers(n);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < n;) fn(i);
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

// Calls make(i) for every i below n on up to ParallelWorkers(n) threads, and use(result) on
// the calling thread in the order of i, each as soon as it and those before
// it are made, so that the using overlaps the making. At most `window`
// results are held at once.
template <typename Make, typename Use>
void ParallelInOrder(size_t n, size_t window, Make make, Use use) {
  using Result = std::invoke_result_t<Make&, size_t>;
  const size_t workers = ParallelWorkers(n);
  if (workers <= 1) {
    for (size_t i = 0; i < n; ++i) use(make(i));
    return;
  }
  window = std::max<size_t>(window, 1);
  std::vector<std::optional<Result>> slot(window);
  std::mutex m;
  std::condition_variable made, taken;
  size_t next = 0, used = 0;  // guarded by m
  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(m);
        taken.wait(lock, [&] { return next >= n || next < used + window; });
        if (next >= n) return;
        i = next++;
      }
      Result r = make(i);
      {
        std::lock_guard<std::mutex> lock(m);
        slot[i % window] = std::move(r);
      }
      made.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (size_t w = 0; w < workers; ++w) pool.emplace_back(work);
  for (size_t i = 0; i < n; ++i) {
    std::optional<Result> r;
    {
      std::unique_lock<std::mutex> lock(m);
      made.wait(lock, [&] { return slot[i % window].has_value(); });
      r = std::move(slot[i % window]);
      slot[i % window].reset();
      used = i + 1;
    }
    taken.notify_all();
    use(std::move(*r));
  }
  for (std::thread& t : pool) t.join();
}
