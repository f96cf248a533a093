// Work on the printers of a file, each on its own: spread over the cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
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
//
// An exception that fn throws (std::bad_alloc, say) stops the others from
// taking more work and is thrown again on the calling thread once every
// thread is done, where it would otherwise end the program on its thread.
template <typename Fn>
void ParallelFor(size_t n, Fn fn) {
  const size_t workers = ParallelWorkers(n);
  std::atomic<size_t> next{0};
  std::mutex m;
  std::exception_ptr failed;  // guarded by m
  auto work = [&] {
    try {
      for (size_t i; (i = next++) < n;) fn(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(m);
      if (!failed) failed = std::current_exception();
      next = n;
    }
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
}

// Calls make(i) for every i below n on up to ParallelWorkers(n) threads, and use(result) on
// the calling thread in the order of i, each as soon as it and those before
// it are made, so that the using overlaps the making. At most `window`
// results are held at once.
//
// With a budget (not 0), results are also held to it by weight(i), what
// result i is guessed to hold: a result is started only while those made
// or being made and not yet used weigh no more than the budget together (or
// none is), so that many small results are made at once and a large one
// alone.
template <typename Make, typename Use, typename Weight>
void ParallelInOrder(size_t n, size_t window, uint64_t budget, Weight weight, Make make, Use use) {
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
  size_t idle = 0;            // guarded by m: workers waiting for room in the window
  uint64_t held = 0;          // guarded by m: the weight of the results started and not yet used
  auto room = [&] {
    return next < used + window && (budget == 0 || held == 0 || held + weight(next) <= budget);
  };
  std::exception_ptr failed;  // guarded by m: the first exception of make or use, as in ParallelFor
  auto fail = [&] {
    {
      std::lock_guard<std::mutex> lock(m);
      if (!failed) failed = std::current_exception();
    }
    made.notify_all();
    taken.notify_all();
  };
  auto work = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(m);
        ++idle;
        taken.wait(lock, [&] { return failed || next >= n || room(); });
        --idle;
        if (failed || next >= n) return;
        i = next++;
        if (budget != 0) held += weight(i);
      }
      // Only the calling thread waits on `made`, and only for result `used`:
      // the others are stored without waking it.
      bool awaited = false;
      try {
        Result r = make(i);
        std::lock_guard<std::mutex> lock(m);
        slot[i % window] = std::move(r);
        awaited = i == used;
      } catch (...) {
        fail();
        return;
      }
      if (awaited) made.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (size_t w = 0; w < workers; ++w) pool.emplace_back(work);
  for (size_t i = 0; i < n; ++i) {
    std::optional<Result> r;
    bool wake = false;
    {
      std::unique_lock<std::mutex> lock(m);
      made.wait(lock, [&] { return failed || slot[i % window].has_value(); });
      if (failed) break;
      r = std::move(slot[i % window]);
      slot[i % window].reset();
      used = i + 1;
      if (budget != 0) held -= weight(i);
      wake = idle != 0;
    }
    if (wake) taken.notify_all();
    try {
      use(std::move(*r));
    } catch (...) {
      fail();
      break;
    }
  }
  for (std::thread& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
}

// ParallelInOrder held to `window` results alone.
template <typename Make, typename Use>
void ParallelInOrder(size_t n, size_t window, Make make, Use use) {
  ParallelInOrder(n, window, 0, [](size_t) { return uint64_t{0}; }, make, use);
}
