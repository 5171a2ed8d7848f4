#include "base/timer.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

double MonotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BusyWait(double seconds) {
    const double end = MonotonicSeconds() + seconds;
    while (MonotonicSeconds() < end) {
    }
}

TEST(Timer, ReadTicksNeverGoesBack) {
    uint64_t previous = Timer::ReadTicks();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = Timer::ReadTicks();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(Timer, ReadsZeroBeforeCalibration) {
    const float saved = Timer::SecondsPerTick();
    Timer::SetSecondsPerTick(0);
    Timer timer;
    timer.Start();
    BusyWait(0.01);
    EXPECT_EQ(timer.Peek(), 0.0f);
    EXPECT_EQ(timer.Lap(), 0.0f);
    Timer::SetSecondsPerTick(saved);
}

class CalibratedTimer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Timer::SecondsPerTick() == 0) Timer::Calibrate();
    }
};

// A stopwatch over a fifth of a second of busy waiting reads the monotonic
// clock's time to 2%.
void ExpectTheMonotonicClocksTime() {
    Timer timer;
    const double start = MonotonicSeconds();
    timer.Start();
    BusyWait(0.2);
    const float measured = timer.Peek();
    const double elapsed = MonotonicSeconds() - start;
    EXPECT_NEAR(measured, elapsed, elapsed * 0.02);
}

TEST_F(CalibratedTimer, RateMatchesTheMonotonicClock) {
    ASSERT_GT(Timer::SecondsPerTick(), 0.0f);
    ExpectTheMonotonicClocksTime();
}

// The rate measured asleep, beside the land's opening, is the busy
// calibration's to the same tolerance.
TEST(Timer, RateMeasuredAsleepMatchesTheMonotonicClock) {
    const float saved = Timer::SecondsPerTick();
    const uint32_t savedOverhead = Timer::Overhead();
    const Timer::Rate rate = Timer::MeasureAsleep();
    ASSERT_GT(rate.secondsPerTick, 0.0f);
    Timer::TakeRate(rate);
    EXPECT_EQ(Timer::SecondsPerTick(), rate.secondsPerTick);
    ExpectTheMonotonicClocksTime();
    Timer::TakeRate({saved, savedOverhead});
}

TEST_F(CalibratedTimer, PeekGrowsAndKeepsTheStamp) {
    Timer timer;
    timer.Start();
    const uint64_t stamp = timer.stamp;
    BusyWait(0.001);
    const float first = timer.Peek();
    BusyWait(0.001);
    const float second = timer.Peek();
    EXPECT_GT(first, 0.0f);
    EXPECT_GT(second, first);
    EXPECT_EQ(timer.stamp, stamp);
}

TEST_F(CalibratedTimer, LapRestartsTheStopwatch) {
    Timer timer;
    timer.Start();
    BusyWait(0.02);
    const float lap = timer.Lap();
    const float rightAfter = timer.Peek();
    EXPECT_GE(lap, 0.019f);  // the rate is measured to about a millisecond in a second
    EXPECT_LT(rightAfter, lap / 10);
}

TEST_F(CalibratedTimer, StampAheadOfTheCounterGivesNegativeSeconds) {
    Timer timer;
    timer.Start();
    timer.stamp += uint64_t(1.0 / Timer::SecondsPerTick());  // one second ahead of the counter
    EXPECT_NEAR(timer.Peek(), -1.0f, 0.01f);
}

TEST_F(CalibratedTimer, OverheadIsASmallTickCount) {
    // One serialised read costs tens to thousands of ticks, never a millisecond.
    EXPECT_LT(double(Timer::Overhead()) * Timer::SecondsPerTick(), 1e-3);
}

}  // namespace
