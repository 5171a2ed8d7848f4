/*
 * Keeps one process-wide calibration, seconds per tick and the ticks one read costs, that every
 * Timer converts through. ReadTicks uses the x86 time-stamp counter when built for x86, else
 * monotonic nanoseconds; a Timer stores a raw stamp and converts only differences. Until
 * Calibrate, TakeRate or SetSecondsPerTick sets a rate, every interval converts to 0 seconds.
 */
#include "base/timer.h"

#include <chrono>
#include <ctime>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QS_HAVE_TSC 1
#endif

namespace {

struct Calibration {
    float secondsPerTick = 0;
    uint32_t overhead = 0;
};

Calibration calibration;

uint64_t MonotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint64_t MonotonicMilliseconds() { return MonotonicNanoseconds() / 1000000u; }

// Busy-waits until the millisecond clock shows at least `count` more than `from`.
void WaitMilliseconds(uint64_t from, uint64_t count) {
    // Spins instead of sleeping, holding the core for the whole wait.
    while (MonotonicMilliseconds() < from + count) {
    }
}

float SecondsBetween(uint64_t stamp, uint64_t now) {
    // The difference is read as signed, so a stamp later than now gives a negative time, not a
    // huge one.
    return float(double(int64_t(now - stamp)) * calibration.secondsPerTick);
}
}  // namespace

#ifdef QS_HAVE_TSC
// CPUID serialises: every earlier instruction has completed before RDTSC reads.
uint64_t Timer::ReadTicks() {
    unsigned a, b, c, d;
    __get_cpuid(0, &a, &b, &c, &d);
    return __rdtsc();
}
#else
// Without a time-stamp counter the ticks are monotonic-clock nanoseconds.
uint64_t Timer::ReadTicks() { return MonotonicNanoseconds(); }
#endif

namespace {

uint32_t ReadOverhead() {
    const uint32_t first = uint32_t(Timer::ReadTicks());
    const uint32_t second = uint32_t(Timer::ReadTicks());
    return second >= first ? second - first : first - second;
}

}  // namespace

void Timer::Calibrate() {
    calibration.overhead = ReadOverhead();

    // Otherwise the 1000-millisecond wait could begin partway through a millisecond and last as
    // little as 999.
    WaitMilliseconds(MonotonicMilliseconds(), 1);  // start on a millisecond edge
    uint64_t start = ReadTicks();
    WaitMilliseconds(MonotonicMilliseconds(), 1000);
    uint64_t end = ReadTicks();

    // For example, 3,000,000,000 ticks with an overhead of 40 gives 2,999,999,960 ticks per
    // second, about 3.3e-10 seconds per tick.
    uint64_t ticksPerSecond = end - calibration.overhead - start;
    calibration.secondsPerTick = float(1.0 / double(ticksPerSecond));
}

Timer::Rate Timer::MeasureAsleep() {
    Rate rate;
    rate.overhead = ReadOverhead();
    const uint64_t startTicks = ReadTicks(), startNanoseconds = MonotonicNanoseconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const uint64_t endTicks = ReadTicks(), endNanoseconds = MonotonicNanoseconds();
    // The slept nanoseconds, however long the sleep actually ran, are divided by the ticks in
    // between, so oversleeping does not skew the rate.
    rate.secondsPerTick =
        float(double(endNanoseconds - startNanoseconds) * 1e-9 / double(endTicks - startTicks - rate.overhead));
    return rate;
}

void Timer::TakeRate(Rate rate) { calibration = {rate.secondsPerTick, rate.overhead}; }

uint32_t Timer::Overhead() { return calibration.overhead; }

float Timer::SecondsPerTick() { return calibration.secondsPerTick; }

void Timer::SetSecondsPerTick(float seconds) { calibration.secondsPerTick = seconds; }

void Timer::Start() { stamp = ReadTicks(); }

float Timer::Lap() { return LapAt(ReadTicks()); }

float Timer::LapAt(uint64_t now) {
    const float seconds = SecondsBetween(stamp, now);
    // Restamping at the reading just measured leaves no gap between consecutive laps.
    stamp = now;
    return seconds;
}

float Timer::Peek() const { return SecondsBetween(stamp, ReadTicks()); }
