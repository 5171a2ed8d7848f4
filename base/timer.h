// Tick-counter stopwatch, calibrated once against the monotonic clock. The
// calibration is one record in timer.cpp.
#pragma once
#include <cstdint>

struct Timer {
    uint64_t stamp = 0;

    static uint64_t ReadTicks();  // serialised time-stamp counter read
    static void Calibrate();      // busy-waits about one second
    static uint32_t Overhead();   // ticks of one serialised read, from Calibrate
    // 0 until Calibrate: every time is then 0.
    static float SecondsPerTick();
    // Replaces the calibrated rate; 0 stops every stopwatch.
    static void SetSecondsPerTick(float seconds);

    void Start();
    float Lap();                // seconds since the stamp; restamps
    float LapAt(uint64_t now);  // the same, up to a tick reading the caller already took
    float Peek() const;
};
