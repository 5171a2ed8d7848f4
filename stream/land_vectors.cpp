// Contents: where the land lies for its vector layers, the palette, and the
// layers' share of the land's memory.
#include "stream/land_vectors.h"

#include <memory>

#include "raster/gdal_grid.h"
#include "raster/network_files.h"
#include "stream/land_source.h"

namespace {

// RGBA8 with red in the lowest byte from the usual 0xRRGGBB.
constexpr uint32_t Opaque(uint32_t rgb) {
    // Swaps the red and blue bytes and sets alpha: Opaque(0x112233) is 0xff332211.
    return 0xff000000u | (rgb >> 16 & 0xff) | (rgb & 0xff00) | (rgb & 0xff) << 16;
}

// Colours that stand out on the elevation tint and on photographs.
constexpr uint32_t kPalette[] = {Opaque(0xff3b30), Opaque(0x1e90ff), Opaque(0xffd60a), Opaque(0xff2dd4),
                                 Opaque(0x00e5ff), Opaque(0xffffff), Opaque(0x8a2be2), Opaque(0x000000)};

// Rounds up to whole megabytes: 1 byte gives "1 MB", 1048577 bytes give "2 MB".
std::string Megabytes(size_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

}  // namespace

bool PlaceOfLand(const LandSource& source, RasterPlace& place, std::string& error) {
    OwnedDataset land(
        GDALOpenEx(source.openName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    // The comma sets the error, then returns false.
    if (!land) return error = source.options.path + " cannot be opened again: " + GdalReason("unknown reason"), false;
    double first[6];
    if (GDALGetGeoTransform(land.get(), first) == CE_None) {
        SubdivideGeoTransform(first, source.finerLevels, place.geoTransform);
    } else {
        // Column and row become x and y unchanged, so vectors are given in pixel coordinates.
        const double pixels[6] = {0, 1, 0, 0, 0, 1};  // a raster without a place: vectors in its pixels
        std::copy(pixels, pixels + 6, place.geoTransform);
    }
    place.wkt = GDALGetProjectionRef(land.get());
    place.width = source.layout.width, place.height = source.layout.height;
    return true;
}

// Wraps after the eight colours: layer 9 gets the same colour as layer 1.
uint32_t PaletteColour(size_t layerIndex) { return kPalette[layerIndex % std::size(kPalette)]; }

void OpenLandVectors(LandSource& source, size_t budgetBytes, std::vector<std::string>& refusals) {
    // Cleared first so that an early return leaves the source with no layers rather than old ones.
    source.vectors.reset();
    const LandOptions& options = source.options;
    if (options.vectors.empty()) return;
    RasterPlace place;
    std::string error;
    // One refusal covers every layer, since none can be placed without the land's geotransform.
    if (!PlaceOfLand(source, place, error)) return refusals.push_back(error + " (no vector layers are drawn)");
    auto layers = std::make_shared<std::vector<DrapedLayer>>();
    size_t bytes = 0;
    for (const VectorOptions& v : options.vectors) {
        if (IsNetworkName(v.path)) SetNetworkDefaults();
        std::vector<VectorLayer> loaded;
        LoadVectorLayers(GdalOpenName(v.path), v.path, v.layer, options.labelField, place, loaded, refusals);
        for (VectorLayer& layer : loaded) {
            // bytes never exceeds budgetBytes, so budgetBytes - bytes below cannot wrap.
            if (bytes + layer.Bytes() > budgetBytes) {
                refusals.push_back(layer.name + " needs " + Megabytes(layer.Bytes()) + " of the land's memory and " +
                                   Megabytes(budgetBytes - bytes) + " are left for vector layers (a larger --cache " +
                                   "makes room)");
                // Later, smaller layers may still fit, so the loop goes on.
                continue;
            }
            bytes += layer.Bytes();
            // Colour 0 means none was given. The palette index counts only accepted layers, so a
            // refused layer uses up no colour.
            const uint32_t colour = v.colour != 0 ? v.colour : PaletteColour(layers->size());
            layers->push_back({std::move(layer), colour, v.width, v.fill});
        }
    }
    // With no layer accepted, source.vectors stays null rather than pointing at an empty list.
    if (!layers->empty()) source.vectors = layers;
}

size_t VectorBytes(const LandSource& source) {
    size_t bytes = 0;
    if (source.vectors)
        for (const DrapedLayer& layer : *source.vectors) bytes += layer.features.Bytes();
    return bytes;
}
