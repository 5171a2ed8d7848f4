// The flight benchmark's clocks and memory readings.
#pragma once

// Steady wall clock.
double WallMs();
// This thread's CPU time.
double ThreadCpuMs();
// Every thread's, helpers included.
double ProcessCpuSeconds();
// A "VmHWM:" style line of /proc/self/status, in megabytes.
double ProcessMegabytes(const char* field);
// The machine's load average over the last minute: other work on the cores
// the figures were measured on.
double LoadAverage();
// From here on the peak resident size counts anew.
void ResetPeakMemory();
