#include "console/toggle.h"

#include <cstdio>

#include "console/console.h"

void ToggleFlag(bool& flag, const char* label) {
    Console::Printf(100, "%s ", label);
    flag = !flag;
    Console::Print(flag ? "enabled\n" : "disabled\n");
}
