// Vector features over a raster: every layer of any source OGR reads,
// transformed once into the raster's sample coordinates and kept as plain
// records with a grid of the segments' boxes, so that threads can look up
// the features over a patch of the raster read-only and at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A place in sample coordinates: x the column and y the row of the
// raster's samples (row 0 north), a sample at the centre of its pixel.
struct SamplePoint {
    double x = 0, y = 0;
};
struct SampleBox {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty as made
    bool Empty() const { return x1 < x0 || y1 < y0; }
    bool Overlaps(const SampleBox& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    void Add(double x, double y);
};

// A line or a polygon's ring: vertices [first, first + count) of the
// layer's, consecutive vertices joined; a ring's last vertex repeats its first.
struct VertexRun {
    uint32_t first = 0, count = 0;
};
struct VectorPolygon {
    uint32_t firstRing = 0, rings = 0;  // of the layer's rings
    SampleBox box;
};
struct VectorMarker {
    SamplePoint at;
    std::string label;  // empty without one
};

// The segments of a layer by the cells of a uniform grid over the raster
// they touch: each cell lists the segments (by their first vertex) whose
// box meets it.
struct SegmentGrid {
    SampleBox extent;  // the raster and a margin around it; segments beyond it are left out
    double cellSize = 1;
    int across = 0, down = 0;
    std::vector<uint32_t> cellStart;  // across · down + 1 offsets into segments
    std::vector<uint32_t> segments;
};

struct VectorLayer {
    std::string name;         // "FILE" or "FILE:LAYER" as the user reads it
    std::vector<float> x, y;  // vertices in sample coordinates
    std::vector<VertexRun> lines, rings;
    std::vector<VectorPolygon> polygons;
    std::vector<VectorMarker> markers;  // point features
    SegmentGrid grid;                   // the segments of lines and rings over the raster
    size_t Bytes() const;               // what the records hold in memory
};

// Where the raster lies: its coordinate system (WKT, empty for none) and
// geotransform; width and height in samples bound the segment grid.
struct RasterPlace {
    std::string wkt;
    double geoTransform[6] = {0, 1, 0, 0, 0, 1};
    int width = 0, height = 0;
};

// Fills layer.grid from its lines and rings over the raster and a margin
// around it, about four segments to a cell.
void BuildSegmentGrid(VectorLayer& layer, const RasterPlace& place);

// The segments (by first vertex, each once, in order) whose boxes meet the
// box, of those the grid holds.
std::vector<uint32_t> SegmentsIn(const VectorLayer& layer, const SampleBox& box);

// Opens a vector source as GDAL names it and reads the layer named (every
// layer when empty) into sample coordinates of the raster, labels from the
// field labelField (else a field called "name", when the layer has one).
// Layers read are appended; each refusal appends one line of reason (not a
// vector source, no such layer, an empty layer named or a source with
// nothing to draw, no coordinate system over a georeferenced raster,
// features whose geometry is broken) and the other layers still load. Of
// every layer, empty ones and a GPX file's track and route points are
// passed over.
void LoadVectorLayers(const std::string& openName, const std::string& shownName, const std::string& layerName,
                      const std::string& labelField, const RasterPlace& place, std::vector<VectorLayer>& layers,
                      std::vector<std::string>& refusals);
