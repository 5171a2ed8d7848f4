#include "console/toggle.h"

#include <cstdio>

#include "console/console.h"

void ToggleFlag(bool& flag, const char* label) {
    char text[100];
    std::snprintf(text, sizeof text, "%s ", label);
    Console::Print(text);
    flag = !flag;
    Console::Print(flag ? "enabled\n" : "disabled\n");
}
