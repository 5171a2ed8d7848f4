/*
 * Parses the --vector value from the right: an '@' after the last '/' splits off the style, then a
 * ':' after that '/' splits off the layer, and the rest is the path. ParseStyle splits the style
 * on commas and checks each part through ParseColour or ParseNumber.
 */
#include "app/vector_argument.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kThinnest = 0.5, kWidest = 64;

// Only text that strtod consumes whole, with a value in [least, most], passes; the negated test
// also refuses NaN.
bool ParseNumber(const std::string& text, double least, double most, double& value) {
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(parsed >= least && parsed <= most)) return false;
    value = parsed;
    return true;
}

// #rrggbb or rrggbb as opaque RGBA8, red in the lowest byte.
bool ParseColour(std::string text, uint32_t& colour) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const uint32_t rgb = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    // Red and blue swap places: "ff8000" gives 0xff0080ff.
    colour = 0xff000000u | (rgb >> 16) | (rgb & 0xff00) | (rgb & 0xff) << 16;
    return true;
}

bool ParseStyle(const std::string& text, VectorOptions& vector) {
    std::string parts[3];
    size_t count = 0, start = 0;
    // count ends as the index of the last part: "c" gives 0, "c,w" 1, "c,w,f" 2; a third comma
    // leaves it at 3.
    for (; count < 3; ++count) {
        const size_t comma = text.find(',', start);
        parts[count] = text.substr(start, comma - start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (count == 3) return false;  // a fourth part
    // Only the colour may be empty; "c,,0.5" fails on the width.
    if (!parts[0].empty() && !ParseColour(parts[0], vector.colour)) return false;
    if (count >= 1 && !ParseNumber(parts[1], kThinnest, kWidest, vector.width)) return false;
    return count < 2 || ParseNumber(parts[2], 0, 1, vector.fill);
}

}  // namespace

const char* const kVectorArgumentRefusal =
    "--vector needs FILE[:LAYER][@COLOUR[,WIDTH[,FILL]]]: COLOUR as #rrggbb, WIDTH in pixels from 0.5 to 64, "
    "FILL from 0 to 1";

bool ParseVectorArgument(const std::string& text, VectorOptions& vector) {
    vector = VectorOptions{};
    const size_t lastSlash = text.rfind('/');
    const size_t nameFrom = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    std::string name = text;
    const size_t at = text.rfind('@');
    // An '@' or ':' before the last '/' stays in the path, such as a URL's port colon.
    if (at != std::string::npos && at >= nameFrom) {
        if (!ParseStyle(text.substr(at + 1), vector)) return false;
        name = text.substr(0, at);
    }
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && colon >= nameFrom) {
        vector.layer = name.substr(colon + 1);
        name.erase(colon);
        if (vector.layer.empty()) return false;
    }
    vector.path = name;
    return !name.empty();
}
