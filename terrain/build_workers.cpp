#include "terrain/build_workers.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace {
constexpr int kMaxWorkers = 8;
constexpr int kSmallestSlice = 64;  // below this a thread costs more than it saves
}  // namespace

void ForEachInParallel(int count, const std::function<void(int begin, int end)>& work) {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = std::max(1, std::min({cores, kMaxWorkers, count / kSmallestSlice}));
    std::vector<std::thread> helpers;
    helpers.reserve(workers);
    const int slice = (count + workers - 1) / std::max(workers, 1);
    for (int w = 1; w < workers; ++w) {
        const int begin = w * slice, end = std::min(count, begin + slice);
        if (begin >= end) continue;
        // Under a memory limit a thread (its stack) may not be had: the
        // slice is then done here, and the threads already started are
        // still joined.
        try {
            helpers.emplace_back(work, begin, end);
        } catch (const std::exception&) {
            work(begin, end);
        }
    }
    work(0, std::min(count, slice));
    for (std::thread& helper : helpers) helper.join();
}
