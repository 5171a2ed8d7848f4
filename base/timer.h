// Tick-counter stopwatch, calibrated once against the monotonic clock. The
// calibration is one record in timer.cpp.
#pragma once
#include <cstdint>

struct Timer {
    uint64_t stamp = 0;

    // What a calibration measures.
    struct Rate {
        float secondsPerTick = 0;
        uint32_t overhead = 0;
    };

    static uint64_t ReadTicks();  // serialised time-stamp counter read
    static void Calibrate();      // busy-waits about one second
    // The same rate, measured over about a second of sleep against the
    // monotonic clock's nanoseconds: it holds no core, and sets nothing, so
    // it may run beside the rendering thread, which then takes it up.
    static Rate MeasureAsleep();
    static void TakeRate(Rate rate);
    static uint32_t Overhead();  // ticks of one serialised read, from Calibrate
    // 0 until Calibrate: every time is then 0.
    static float SecondsPerTick();
    // Replaces the calibrated rate; 0 stops every stopwatch.
    static void SetSecondsPerTick(float seconds);

    void Start();
    float Lap();                // seconds since the stamp; restamps
    float LapAt(uint64_t now);  // the same, up to a tick reading the caller already took
    float Peek() const;
};
