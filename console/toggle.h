// The switch family of console commands: flip a flag and say so.
#pragma once

void ToggleFlag(bool& flag, const char* label);
// The same for a flag kept behind functions: says so and returns the flipped value.
bool Toggled(bool flag, const char* label);
