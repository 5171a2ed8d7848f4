// The switch family of console commands: flip a flag and say so.
#pragma once

void ToggleFlag(bool& flag, const char* label);
