// What the flight benchmark prints: per map a table with one column per
// mode, and at the end one Markdown table of every map and mode.
#pragma once
#include <vector>
#include "bench/flight/flight_run.h"

void PrintMapResult(const MapResult& result);
void PrintSummary(const std::vector<MapResult>& results);
