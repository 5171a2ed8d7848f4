// What the flight benchmark prints: per map a table with one column per
// mode, and at the end one Markdown table of every map and mode.
#pragma once
#include <vector>
#include <string>
#include "bench/flight/flight_run.h"
#include "bench/flight/land_flight.h"

void PrintMapResult(const MapResult& result);
void PrintSummary(const std::vector<MapResult>& results);

// Streamed land: its table, and its row of the summary (each land is
// flown in a process of its own, which hands the row back as text).
void PrintLandRun(const LandRun& run);
std::string LandSummaryRow(const LandRun& run);
void PrintLandSummary(const std::vector<std::string>& rows);
