/*
 * Flips a boolean flag and prints its label with the state the flip leaves.
 */
#include "console/toggle.h"

#include <cstdio>

#include "console/console.h"

bool Toggled(bool flag, const char* label) {
    Console::Printf(100, "%s ", label);
    // Worded for the flipped value: a true flag turns false and reads disabled.
    Console::Print(flag ? "disabled\n" : "enabled\n");
    return !flag;
}

void ToggleFlag(bool& flag, const char* label) { flag = Toggled(flag, label); }
