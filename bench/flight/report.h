// What the flight benchmark prints: per map a table with one column per
// mode, and at the end one Markdown table of every map and mode.
#pragma once
#include <vector>
#include <string>
#include "bench/flight/flight_run.h"
#include "bench/flight/land_flight.h"

void PrintMapResult(const MapResult& result);
void PrintSummary(const std::vector<MapResult>& results);

// Streamed land: its table, and its summary: a row of the summary's table
// and, on the next line, its goals met and missed (each land is flown in a
// process of its own, which hands the summary back as text).
void PrintLandRun(const LandRun& run);
std::string LandSummary(const LandRun& run);
void PrintLandSummary(const std::vector<std::string>& summaries);
