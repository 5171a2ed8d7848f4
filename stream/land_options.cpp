/*
 * Builds the disk cache's key from LandOptions' keyed fields, appended in KeyedFields' order. Each
 * field is written as its length, a colon and its text, so neighbouring fields never run together.
 */
#include "stream/land_options.h"

#include <cstdio>

namespace {

void Append(std::string& key, const std::string& text) { key += std::to_string(text.size()) + ":" + text; }
void Append(std::string& key, double number) {
    char text[32];
    // %.17g keeps distinct doubles distinct in the key.
    std::snprintf(text, sizeof text, "%.17g", number);
    Append(key, std::string(text));
}
void Append(std::string& key, bool flag) { Append(key, std::string(flag ? "1" : "0")); }
void Append(std::string& key, const std::vector<int>& numbers) {
    std::string list;
    // Each number ends in a comma, so [1, 23] gives "1,23," and [12, 3] gives "12,3,".
    for (int n : numbers) list += std::to_string(n) + ",";
    Append(key, list);
}

void Append(std::string& key, const std::vector<VectorOptions>& vectors) {
    std::string list;
    for (const VectorOptions& v : vectors) {
        Append(list, v.path), Append(list, v.layer), Append(list, double(v.colour));
        Append(list, v.width), Append(list, v.fill);
    }
    Append(key, list);
}

// Nothing for one raster and at most one image, so their key is as it was
// before further sources could be given.
void Append(std::string& key, const MoreSources& more) {
    if (more.rasters.empty() && more.images.empty()) return;
    std::string list;
    // The raster count comes first, so the key shows where the rasters end and the images begin.
    Append(list, double(more.rasters.size()));
    for (const std::string& raster : more.rasters) Append(list, raster);
    for (const std::string& image : more.images) Append(list, image);
    Append(key, list);
}

}  // namespace

std::string LandOptionsKey(const LandOptions& options) {
    std::string key;
    std::apply([&key](const auto&... field) { (Append(key, field), ...); }, KeyedFields(options));
    return key;
}
