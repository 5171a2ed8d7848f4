// Reading back what was printed into the console's log ring.
#pragma once
#include <string>

// Empties the log ring and starts writing at line 0 again.
void ResetConsoleLog();
// Everything printed since the last reset, lines joined with "\n"
// (valid while fewer than 200 lines were printed).
std::string ConsoleLog();
