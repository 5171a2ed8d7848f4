// Tick-counter stopwatch, calibrated once against the monotonic clock.
#pragma once
#include <cstdint>

extern float secondsPerTick;  // 0 until Timer::Calibrate: every time is then 0

struct Timer {
    uint64_t stamp = 0;

    static uint64_t ReadTicks();  // serialised time-stamp counter read
    static void Calibrate();      // busy-waits about one second
    static uint32_t Overhead();   // ticks of one serialised read, from Calibrate

    void Start();
    float Lap();   // seconds since the stamp; restamps
    float LapAt(uint64_t now);  // the same, up to a tick reading the caller already took
    float Peek() const;
};

extern Timer frameTimer;
