// The build's share of the processor: independent per-patch work split
// between the cores. The frame loop itself stays on one thread.
#pragma once
#include <functional>

// Runs work(begin, end) on disjoint slices covering [0, count), one slice
// per core (the calling thread takes one), and returns when all are done.
void ForEachInParallel(int count, const std::function<void(int begin, int end)>& work);
