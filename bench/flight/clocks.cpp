/*
 * Reads the kernel's clocks and /proc files, each as one number; the /proc readers return 0 when
 * the file or field is missing.
 */
#include "bench/flight/clocks.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

double WallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds and nanoseconds join into milliseconds, e.g. 2 s and 500000 ns give 2000.5.
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

double ProcessCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double ProcessMegabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + strlen(field)) / 1024.0;
    return 0;
}

double LoadAverage() {
    double oneMinute = 0;
    std::ifstream("/proc/loadavg") >> oneMinute;
    return oneMinute;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
