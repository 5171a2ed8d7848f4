// What the user asks of streamed land, in one record from the command line
// to the readers. Every field is either part of the disk cache's key (it
// changes what a reader returns for a node) or said not to be; a field
// added to the record and to neither list does not compile, so no option
// can bring stale nodes back from the disk.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

constexpr double kDefaultSunAzimuth = 315, kDefaultSunElevation = 45;  // from the north-west
// Memory for loaded land: with the rest of the viewer, well inside 1 GB.
constexpr size_t kDefaultLandCacheBytes = size_t(384) << 20;
constexpr size_t kDefaultDiskCacheBytes = size_t(1024) << 20;
// GDAL's blocks read for land count in the land's memory budget: an eighth
// of it, at most 64 MB; the nodes have the rest.
inline size_t GdalCacheShare(size_t landBudgetBytes) { return std::min(landBudgetBytes / 8, size_t(64) << 20); }
// Triangles a frame of land draws per pixel of the window at most: more is
// detail no screen shows.
constexpr double kDefaultTrianglesPerPixel = 0.5;

// A vector source drawn on the land (--vector): its layers' lines, polygon
// outlines and half-transparent fills painted into the surface, points as
// markers.
constexpr double kDefaultVectorWidth = 2, kDefaultVectorFill = 0.35;
struct VectorOptions {
    std::string path;                    // a file or a URL
    std::string layer;                   // empty: every layer
    uint32_t colour = 0;                 // RGBA8, red in the lowest byte; 0: the palette's, in the order of layers
    double width = kDefaultVectorWidth;  // of lines, in pixels
    double fill = kDefaultVectorFill;    // the opacity of polygons' fill, 0 to 1
};

struct LandOptions {
    std::string path;         // the raster as the user named it: a file or a URL
    double exaggeration = 1;  // vertical, over true proportions
    // Imagery draped over the land: any raster GDAL opens with colour, in
    // any coordinate system; empty for the elevation tint alone.
    std::string imagePath;
    std::vector<int> imageBands;  // red, green, blue band numbers; empty: by colour interpretation, else 1, 2, 3
    bool imageLight = false;      // the sun's light over the imagery too (photographs carry their own)
    double sunAzimuth = kDefaultSunAzimuth;      // degrees clockwise from north
    double sunElevation = kDefaultSunElevation;  // degrees above the horizon
    size_t cacheBytes = kDefaultLandCacheBytes;  // memory for the nodes loaded
    // A network source keeps the nodes it read in the cache folder, at most
    // this many bytes for all sources (least recently used out first); 0: none.
    size_t diskCacheBytes = kDefaultDiskCacheBytes;
    double trianglesPerPixel = kDefaultTrianglesPerPixel;  // the frame's triangle budget
    std::vector<VectorOptions> vectors;                    // drawn in this order, later over earlier
    std::string labelField;                                // the points' labels' attribute; empty: a field called name
    bool flat = false;  // georeferenced land drawn on the flat frame, as land without a coordinate system is
};

// The fields that change what a reader returns for a node (of a const
// record or not).
template <class Options>
auto KeyedFields(Options& o) {
    return std::tie(o.path, o.exaggeration, o.imagePath, o.imageBands, o.imageLight, o.sunAzimuth, o.sunElevation,
                    o.vectors);
}
// The fields that do not: how much is kept, in memory and on disk, and
// drawn; the labels, drawn on the screen; flat land (a node's place on the
// Earth is made from its heights after every read, held nodes too).
template <class Options>
auto UnkeyedFields(Options& o) {
    return std::tie(o.cacheBytes, o.diskCacheBytes, o.trianglesPerPixel, o.labelField, o.flat);
}

// The keyed fields as text, one after another, each told apart from the next.
std::string LandOptionsKey(const LandOptions& options);

namespace land_options_detail {

// Stands for any field in an aggregate initialisation: counting how many
// the record takes counts its fields.
struct AnyField {
    template <class T>
    operator T() const;
};

template <class T, class = void, class... Fields>
struct TakesFields : std::false_type {};
template <class T, class... Fields>
struct TakesFields<T, std::void_t<decltype(T{std::declval<Fields>()...})>, Fields...> : std::true_type {};

template <class T, class... Fields>
constexpr size_t FieldCount() {
    if constexpr (TakesFields<T, void, Fields..., AnyField>::value)
        return FieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

}  // namespace land_options_detail

static_assert(land_options_detail::FieldCount<LandOptions>() ==
                  std::tuple_size_v<decltype(KeyedFields(std::declval<const LandOptions&>()))> +
                      std::tuple_size_v<decltype(UnkeyedFields(std::declval<const LandOptions&>()))>,
              "every field of LandOptions is keyed or unkeyed: add it to KeyedFields or UnkeyedFields");
