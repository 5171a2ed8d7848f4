// Small helpers on the plain file names the resource loaders take.
#pragma once
#include <cstring>

// True when name ends exactly (case-sensitively) in ending; the loaders pick
// their readers this way.
inline bool HasEnding(const char* name, const char* ending) {
    const size_t nameLength = std::strlen(name);
    const size_t endingLength = std::strlen(ending);
    return nameLength >= endingLength && std::memcmp(name + nameLength - endingLength, ending, endingLength) == 0;
}
