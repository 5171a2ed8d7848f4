// Contents: reading OGR layers into sample coordinates (the transform, the
// geometry kinds, what counts as broken) and the segment grid.
#include "raster/vector_layers.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "raster/gdal_grid.h"

namespace {

// The grid reaches this share of the raster beyond it on every side, so
// that a wide line just outside the edge still reaches the edge's texels.
constexpr double kGridMargin = 0.1;
// The grid aims at this many segments per cell on average.
constexpr double kSegmentsPerCell = 4;
// Caps the cell count so a huge layer cannot grow cellStart without bound; rounding across and
// down up can pass it slightly.
constexpr double kMostCells = 1 << 22;

// Raster coordinates to sample coordinates, through the layer's own
// coordinate system when it has one.
struct ToSamples {
    std::unique_ptr<OGRCoordinateTransformation> transform;  // null: the layer is in the raster's coordinates
    // The inverse geotransform: the land's coordinates to the raster's pixel-corner coordinates.
    double inverse[6];
};

// Converts in place, all or nothing: any point the transform rejects, or leaves infinite or NaN,
// fails the whole run, and the caller then drops xs and ys. The final −0.5 moves pixel corners to
// sample centres, so the first pixel's middle, at 0.5, becomes sample 0.
bool Convert(const ToSamples& to, std::vector<double>& xs, std::vector<double>& ys) {
    std::vector<int> ok(xs.size(), 1);
    if (to.transform && !to.transform->Transform(int(xs.size()), xs.data(), ys.data(), nullptr, ok.data()))
        return false;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double X = xs[i], Y = ys[i];
        if (!ok[i] || !std::isfinite(X) || !std::isfinite(Y)) return false;
        xs[i] = to.inverse[0] + to.inverse[1] * X + to.inverse[2] * Y - 0.5;
        ys[i] = to.inverse[3] + to.inverse[4] * X + to.inverse[5] * Y - 0.5;
    }
    return true;
}

// One feature's geometry into the layer; false (nothing added) when it is broken.
class FeatureReader {
public:
    FeatureReader(const ToSamples& to, VectorLayer& layer) : to_(to), layer_(layer) {}

    // Sizes are noted first, so a geometry failing part-way, such as a multipolygon with a broken
    // third part, is cut back and leaves no vertices, runs, polygons or markers behind.
    bool Add(const OGRGeometry& geometry, const std::string& label) {
        const size_t vertices = layer_.x.size(), lines = layer_.lines.size(), rings = layer_.rings.size(),
                     polygons = layer_.polygons.size(), markers = layer_.markers.size();
        if (Walk(geometry, label)) return true;
        layer_.x.resize(vertices), layer_.y.resize(vertices), layer_.lines.resize(lines), layer_.rings.resize(rings);
        layer_.polygons.resize(polygons), layer_.markers.resize(markers);
        return false;
    }

private:
    bool Walk(const OGRGeometry& geometry, const std::string& label) {
        // Curved geometries are replaced by a linear approximation and walked again; the
        // unique_ptr frees it afterwards.
        if (geometry.hasCurveGeometry()) {
            std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
            return linear && Walk(*linear, label);
        }
        // wkbFlatten drops Z and M, so 3D and measured geometries take the same cases, and only x
        // and y are read.
        switch (wkbFlatten(geometry.getGeometryType())) {
            case wkbPoint: {
                const auto& point = *geometry.toPoint();
                std::vector<double> xs{point.getX()}, ys{point.getY()};
                if (point.IsEmpty() || !Convert(to_, xs, ys)) return false;
                layer_.markers.push_back({{xs[0], ys[0]}, label});
                return true;
            }
            case wkbLineString: {
                VertexRun run;
                if (!AddRun(*geometry.toLineString(), false, run)) return false;
                layer_.lines.push_back(run);
                return true;
            }
            case wkbPolygon: {
                VectorPolygon polygon;
                // Rings go to the layer as they are read, so the polygon refers to them by first
                // index and count. Its box grows over every ring's vertices.
                polygon.firstRing = uint32_t(layer_.rings.size());
                for (const OGRLinearRing* ring : *geometry.toPolygon()) {
                    VertexRun run;
                    if (!AddRun(*ring, true, run)) return false;
                    layer_.rings.push_back(run);
                    for (uint32_t v = run.first; v < run.first + run.count; ++v)
                        polygon.box.Add(layer_.x[v], layer_.y[v]);
                }
                polygon.rings = uint32_t(layer_.rings.size()) - polygon.firstRing;
                if (polygon.rings == 0) return false;
                layer_.polygons.push_back(polygon);
                return true;
            }
            case wkbMultiPoint:
            case wkbMultiLineString:
            case wkbMultiPolygon:
            case wkbGeometryCollection: {
                const auto& parts = *geometry.toGeometryCollection();
                // An empty collection counts as broken, and one broken part refuses the whole
                // feature.
                if (parts.IsEmpty()) return false;
                for (const OGRGeometry* part : parts)
                    if (!Walk(*part, label)) return false;
                return true;
            }
            default: return false;
        }
    }

    // A line of at least two points, a ring of at least three (closed here
    // when its source left it open).
    bool AddRun(const OGRSimpleCurve& curve, bool ring, VertexRun& run) {
        // Vertices are gathered and converted before anything is appended, so a refused run adds
        // nothing. Closing makes a ring's minimum four: an open triangle of three points becomes
        // four and passes, two points become three and fail, and an empty ring stays unclosed and
        // fails.
        const int n = curve.getNumPoints();
        std::vector<double> xs(n), ys(n);
        for (int i = 0; i < n; ++i) xs[i] = curve.getX(i), ys[i] = curve.getY(i);
        if (ring && n > 0 && (xs.front() != xs.back() || ys.front() != ys.back()))
            xs.push_back(xs.front()), ys.push_back(ys.front());
        if (int(xs.size()) < (ring ? 4 : 2) || !Convert(to_, xs, ys)) return false;
        run.first = uint32_t(layer_.x.size());
        run.count = uint32_t(xs.size());
        layer_.x.insert(layer_.x.end(), xs.begin(), xs.end());
        layer_.y.insert(layer_.y.end(), ys.begin(), ys.end());
        return true;
    }

    const ToSamples& to_;
    VectorLayer& layer_;
};

// Segment v joins vertex v to v + 1; every caller passes only a v whose next vertex lies in the
// same run.
SampleBox SegmentBox(const VectorLayer& layer, uint32_t v) {
    SampleBox box;
    box.Add(layer.x[v], layer.y[v]);
    box.Add(layer.x[v + 1], layer.y[v + 1]);
    return box;
}

// The cells a box covers, clamped to the grid; false when it lies outside.
bool CellRange(const SegmentGrid& grid, const SampleBox& box, int range[4]) {
    // Columns go in range[0..1] and rows in range[2..3], both inclusive; a box partly outside is
    // clamped onto the edge cells.
    const SampleBox& extent = grid.extent;
    if (!box.Overlaps(extent)) return false;
    auto cell = [&](double v, double origin, int count) {
        return std::clamp(int(std::floor((v - origin) / grid.cellSize)), 0, count - 1);
    };
    range[0] = cell(box.x0, extent.x0, grid.across), range[1] = cell(box.x1, extent.x0, grid.across);
    range[2] = cell(box.y0, extent.y0, grid.down), range[3] = cell(box.y1, extent.y0, grid.down);
    return true;
}

SampleBox GridExtent(const RasterPlace& place) {
    // A tenth of each side plus one sample beyond the half-sample edges: a width of 100 gives mx =
    // 11, so x runs from −11.5 to 110.5.
    const double mx = kGridMargin * place.width + 1, my = kGridMargin * place.height + 1;
    return {-0.5 - mx, -0.5 - my, place.width - 0.5 + mx, place.height - 0.5 + my};
}

template <class Visit>
void ForEachSegment(const VectorLayer& layer, Visit visit) {
    // Lines come first, then rings, each run's segments by ascending first vertex; a run of n
    // vertices yields n − 1 segments.
    for (const auto* runs : {&layer.lines, &layer.rings})
        for (const VertexRun& run : *runs)
            for (uint32_t v = run.first; v + 1 < run.first + run.count; ++v) visit(v);
}

}  // namespace

// Builds the grid as a two-pass counting sort. The first pass counts each cell's segments into
// cellStart[cell + 1], a prefix sum turns the counts into offsets, and the second pass writes each
// segment at its cell's cursor. Segments keep their visit order within a cell.
void BuildSegmentGrid(VectorLayer& layer, const RasterPlace& place) {
    SegmentGrid& grid = layer.grid;
    grid.extent = GridExtent(place);
    const SampleBox& extent = grid.extent;
    size_t segments = 0;
    ForEachSegment(layer, [&](uint32_t) { ++segments; });
    const double w = extent.x1 - extent.x0, h = extent.y1 - extent.y0;
    // Cells are square, with their number about the segment count over four and at least one. For
    // example, 4000 segments over a 122 × 122 extent give 1000 cells and cellSize ≈ 3.86, so 32 ×
    // 32 cells after rounding up.
    const double cells = std::clamp(segments / kSegmentsPerCell, 1.0, kMostCells);
    grid.cellSize = std::sqrt(w * h / cells);
    grid.across = std::max(1, int(std::ceil(w / grid.cellSize)));
    grid.down = std::max(1, int(std::ceil(h / grid.cellSize)));
    grid.cellStart.assign(size_t(grid.across) * grid.down + 1, 0);
    auto each = [&](auto visitCell) {
        ForEachSegment(layer, [&](uint32_t v) {
            int r[4];
            // A segment whose box misses the extent is in no cell, so SegmentsIn never finds it.
            if (!CellRange(grid, SegmentBox(layer, v), r)) return;
            for (int cy = r[2]; cy <= r[3]; ++cy)
                for (int cx = r[0]; cx <= r[1]; ++cx) visitCell(size_t(cy) * grid.across + cx, v);
        });
    };
    each([&](size_t cell, uint32_t) { ++grid.cellStart[cell + 1]; });
    for (size_t c = 1; c < grid.cellStart.size(); ++c) grid.cellStart[c] += grid.cellStart[c - 1];
    grid.segments.resize(grid.cellStart.back());
    // Each cell's write cursor starts at its offset, and by the end of the second pass it reaches
    // the next cell's start.
    std::vector<uint32_t> filled(grid.cellStart.begin(), grid.cellStart.end() - 1);
    each([&](size_t cell, uint32_t v) { grid.segments[filled[cell]++] = v; });
}

namespace {

// The open options that read a CSV's coordinates as points.
const char* const kCsvOptions[] = {"X_POSSIBLE_NAMES=x,lon,long,longitude,lng,easting",
                                   "Y_POSSIBLE_NAMES=y,lat,latitude,northing", nullptr};

// Only an all-lower or all-upper .csv extension counts, and the name must be longer than the
// extension.
bool IsCsv(const std::string& name) {
    return name.size() > 4 &&
           (name.compare(name.size() - 4, 4, ".csv") == 0 || name.compare(name.size() - 4, 4, ".CSV") == 0);
}

// The way from the layer's coordinates to the raster's samples; false with
// the reason.
bool MakeToSamples(OGRLayer& layer, const RasterPlace& place, bool csv, ToSamples& to, std::string& reason) {
    // GDALInvGeoTransform takes a non-const array, hence the cast; it fails when the geotransform
    // has no inverse.
    if (!GDALInvGeoTransform(const_cast<double*>(place.geoTransform), to.inverse))
        return reason = "the land's geotransform cannot be inverted", false;
    const OGRSpatialReference* own = layer.GetSpatialRef();
    OGRSpatialReference wgs84;
    if (!own && csv) {
        wgs84.SetWellKnownGeogCS("WGS84");  // a CSV's coordinates are longitudes and latitudes
        own = &wgs84;
    }
    // A coordinate system on one side only is refused either way. With none on both sides, the
    // layer's coordinates count as the land's and only the inverse geotransform applies.
    if (!own && !place.wkt.empty()) return reason = "has no coordinate system, and the land has one", false;
    if (own && place.wkt.empty()) return reason = "has a coordinate system, and the land has none", false;
    if (!own) return true;
    OGRSpatialReference from(*own), land;
    if (land.importFromWkt(place.wkt.c_str()) != OGRERR_NONE)
        return reason = "the land's coordinate system cannot be read", false;
    // Traditional GIS order on both sides keeps x as easting or longitude, matching the
    // geotransform and the CSV's X column names.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    land.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.transform.reset(OGRCreateCoordinateTransformation(&from, &land));
    if (!to.transform) return reason = "cannot be transformed to the land's coordinate system", false;
    return true;
}

int LabelFieldIndex(OGRLayer& layer, const std::string& labelField) {
    // Returns −1 when the layer has no such field, and then every label is empty.
    return layer.GetLayerDefn()->GetFieldIndex(labelField.empty() ? "name" : labelField.c_str());
}

void ReadLayer(OGRLayer& source, const std::string& shownName, const std::string& labelField, const RasterPlace& place,
               bool csv, std::vector<VectorLayer>& layers, std::vector<std::string>& refusals, bool quietWhenEmpty) {
    VectorLayer layer;
    layer.name = shownName + ":" + source.GetName();
    std::string reason;
    ToSamples to;
    // A layer whose coordinates cannot reach the land is refused whole, before any feature is
    // read.
    if (!MakeToSamples(source, place, csv, to, reason)) return refusals.push_back(layer.name + " " + reason);
    const int labelIndex = LabelFieldIndex(source, labelField);
    FeatureReader reader(to, layer);
    size_t broken = 0, read = 0;
    source.ResetReading();
    for (auto& feature : source) {
        const OGRGeometry* geometry = feature->GetGeometryRef();
        // A feature without geometry is skipped and counted neither as read nor as broken.
        if (!geometry) continue;
        const std::string label =
            labelIndex >= 0 && feature->IsFieldSetAndNotNull(labelIndex) ? feature->GetFieldAsString(labelIndex) : "";
        if (reader.Add(*geometry, label))
            ++read;
        else
            ++broken;
    }
    if (broken > 0)
        refusals.push_back(layer.name + ": " + std::to_string(broken) +
                           (broken == 1 ? " feature has a broken geometry" : " features have broken geometries") +
                           " (left out)");
    // When every layer is read, empty ones stay silent; a layer asked for by name is reported.
    if (read == 0) {
        if (!quietWhenEmpty) refusals.push_back(layer.name + " has no features to draw");
        return;
    }
    // Built only once every feature is in, since the grid indexes the final vertex arrays.
    BuildSegmentGrid(layer, place);
    layers.push_back(std::move(layer));
}

}  // namespace

void SampleBox::Add(double x, double y) {
    // A box as made (x1 < x0) takes its first point as its whole extent; later points only widen
    // it.
    if (Empty()) {
        x0 = x1 = x, y0 = y1 = y;
        return;
    }
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
}

size_t VectorLayer::Bytes() const {
    // An estimate from capacities: vertices counted as floats, each label's buffer, and the name
    // by its size.
    size_t bytes = sizeof *this + name.size() + (x.capacity() + y.capacity()) * sizeof(float) +
                   (lines.capacity() + rings.capacity()) * sizeof(VertexRun) +
                   polygons.capacity() * sizeof(VectorPolygon) + markers.capacity() * sizeof(VectorMarker) +
                   (grid.cellStart.capacity() + grid.segments.capacity()) * sizeof(uint32_t);
    for (const VectorMarker& m : markers) bytes += m.label.capacity();
    return bytes;
}

std::vector<uint32_t> SegmentsIn(const VectorLayer& layer, const SampleBox& box) {
    std::vector<uint32_t> found;
    const SegmentGrid& grid = layer.grid;
    int r[4];
    // across is 0 on a layer whose grid was never built, and then nothing is found.
    if (grid.across == 0 || !CellRange(grid, box, r)) return found;
    // Cells are coarse, so each candidate is checked against the box by its own segment box.
    const auto meets = [&](uint32_t v) { return SegmentBox(layer, v).Overlaps(box); };
    // A box over most of the grid: every segment once, in order, is cheaper
    // than the cells' lists with their repeats.
    if (double(r[1] - r[0] + 1) * (r[3] - r[2] + 1) * 2 > double(grid.across) * grid.down) {
        // For example, on a 32 × 32 grid a box over 23 × 23 cells (529, doubled 1058 > 1024) takes
        // this scan. Each list yields ascending first vertices, and merging keeps the whole
        // sorted. No segment is visited twice, so nothing repeats.
        for (const auto* runs : {&layer.lines, &layer.rings}) {
            const size_t before = found.size();
            for (const VertexRun& run : *runs)
                for (uint32_t v = run.first; v + 1 < run.first + run.count; ++v)
                    if (meets(v)) found.push_back(v);
            // Lines' and rings' vertices interleave in the layer's order of features.
            std::inplace_merge(found.begin(), found.begin() + ptrdiff_t(before), found.end());
        }
        return found;
    }
    for (int cy = r[2]; cy <= r[3]; ++cy)
        for (int cx = r[0]; cx <= r[1]; ++cx) {
            const size_t cell = size_t(cy) * grid.across + cx;
            // A segment crossing several cells appears in each one, hence the sort and unique
            // below.
            for (uint32_t i = grid.cellStart[cell]; i < grid.cellStart[cell + 1]; ++i)
                if (meets(grid.segments[i])) found.push_back(grid.segments[i]);
        }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void LoadVectorLayers(const std::string& openName, const std::string& shownName, const std::string& layerName,
                      const std::string& labelField, const RasterPlace& place, std::vector<VectorLayer>& layers,
                      std::vector<std::string>& refusals) {
    QuietGdal();
    // CSV files get open options naming their coordinate columns; other sources open with none.
    const bool csv = IsCsv(openName);
    std::unique_ptr<GDALDataset> source(GDALDataset::Open(openName.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                                          csv ? kCsvOptions : nullptr, nullptr));
    if (!source)
        return refusals.push_back(shownName +
                                  " cannot be opened as vector data: " + GdalReason("no vector driver reads it"));
    if (!layerName.empty()) {
        OGRLayer* layer = source->GetLayerByName(layerName.c_str());
        if (!layer) return refusals.push_back(shownName + " has no layer " + layerName);
        // A named layer is read without quiet, so an empty one is reported.
        return ReadLayer(*layer, shownName, labelField, place, csv, layers, refusals, false);
    }
    if (source->GetLayerCount() == 0) return refusals.push_back(shownName + " has no layers");
    // Of every layer, the empty ones (a GPX file has five, most often some
    // empty) are passed over, and a GPX file's points of its tracks and
    // routes, its lines' vertices again.
    const size_t before = layers.size(), refusedBefore = refusals.size();
    const bool gpx = EQUAL(source->GetDriverName(), "GPX");
    for (OGRLayer* layer : source->GetLayers()) {
        const std::string name = layer->GetName();
        if (gpx && (name == "track_points" || name == "route_points")) continue;
        ReadLayer(*layer, shownName, labelField, place, csv, layers, refusals, true);
    }
    // When no layer was added and none refused, nothing in the source could be drawn, and this is
    // said once.
    if (layers.size() == before && refusals.size() == refusedBefore)
        refusals.push_back(shownName + " has no features to draw");
}
