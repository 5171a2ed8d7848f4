// Streamed land's life and its frame's upkeep; its drawing is in
// terrain/render.cpp beside the resident map's.
#include "terrain/streamed_land.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/log.h"
#include "formats/scene.h"
#include "stream/land_memory.h"
#include "stream/land_vectors.h"
#include "terrain/node_mesh.h"

namespace {

// A steady clock for what the upkeep costs; the frame's time comes from
// the caller.
double CostSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Vector layers take at most this share of the land's memory: the nodes keep the rest.
constexpr size_t kMostVectorShare = 2;

constexpr double kTrimIntervalSeconds = 1;

int ReaderThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)); }

// The screen's pixels per unit of tangent, for errors measured on screen.
float PixelsPerTangent(const ViewFrustum& view) {
    return 0.5f * (view.screenHeight > 0 ? view.screenHeight : kAssumedScreenHeight) / view.tanV;
}

}  // namespace

int SurfaceSideFor(const LandSource& source, int level, double distance, double pixelsPerTangent, int shrink) {
    const LandLayout& layout = source.layout;
    const double span = layout.NodeSamples(level) * std::max(layout.spacingX, layout.spacingZ);
    const double most = kMostTextureSide - 1;
    const double pixels = distance > span * pixelsPerTangent / most ? span * pixelsPerTangent / distance : most;
    return NodeTextureSide(source, level, int(std::ceil(std::ldexp(pixels, -shrink))) + 1);
}

std::unique_ptr<StreamedLand> StreamedLand::Open(const LandOptions& options, OpenProgress progress,
                                                 std::string& error) {
    LandSource source;
    if (!OpenLandSource(options, source, error, progress)) return nullptr;
    const size_t budget = ShareLandMemory(options).nodes;
    std::vector<std::string> refusals;
    OpenLandVectors(source, budget / kMostVectorShare, refusals);
    for (const std::string& line : refusals) Console::PrintfLine(512, "ERROR: %s\n", line.c_str());
    std::unique_ptr<StreamedLand> land(new StreamedLand(budget - VectorBytes(source)));
    land->source_ = std::move(source);
    if (!land->PlaceOnEarth(error)) return nullptr;
    if (!land->ReadTopLevel(error)) return nullptr;
    if (!land->workers_.Start(land->source_, ReaderThreads(), error)) return nullptr;
    return land;
}

StreamedLand::~StreamedLand() {
    nodes_.ForgetAll();
    if (gridBuffer_) glDeleteBuffersARB(1, &gridBuffer_);
    if (indexBuffer_) glDeleteBuffersARB(1, &indexBuffer_);
}

// On the globe the land lies on the Earth, first seen from the frame at its
// middle sample.
bool StreamedLand::PlaceOnEarth(std::string& error) {
    if (!source_.onGlobe) return true;
    placement_ = std::make_unique<EarthPlacement>();
    if (!placement_->Open(source_.placeName, error, source_.finerLevels)) return false;
    const LandLayout& layout = source_.layout;
    const Geodetic middle = placement_->ToGeodetic(0.5 * layout.width, 0.5 * layout.height, 0);
    earth_ = FrameAt(middle.latitude, middle.longitude);
    return true;
}

void StreamedLand::SetEarthFrame(const EarthFrame& frame) {
    if (placement_) earth_ = frame;
}

bool StreamedLand::ReadTopLevel(std::string& error) {
    NodeReader reader;
    if (!reader.Open(source_, error)) return false;
    MakeSharedGrid();
    const LandLayout& layout = source_.layout;
    const int top = layout.levels - 1;
    for (int z = 0; z < layout.NodesDown(top); ++z)
        for (int x = 0; x < layout.NodesAcross(top); ++x) {
            NodeGrid grid;
            if (!reader.Read({{top, x, z}, kNodeSide}, grid, error)) return false;
            grid.key = {top, x, z};
            nodes_.Add(grid, frame_, true);
        }
    return true;
}

void StreamedLand::MakeSharedGrid() {
    const std::vector<float> grid = GridVertices();
    const std::vector<uint16_t> indices = GridIndices();
    glGenBuffersARB(1, &gridBuffer_);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, gridBuffer_);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW_ARB);
    glGenBuffersARB(1, &indexBuffer_);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer_);
    glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                    GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    indexCount_ = int(indices.size());
}

// The upkeep in its order: each step reads what the one before left.
void StreamedLand::Update(const ViewFrustum& view, double frameSeconds, const TerrainControls& controls) {
    const double start = CostSeconds();
    ++frame_;
    stats_ = {};
    // 1. Blend in by the frame's time, before this frame's arrivals start at their parent's shape.
    nodes_.AgeArrivals(float(std::min(frameSeconds, kLongestFrameSeconds)));
    // 2. Upload what the workers read, so that this frame's selection can split into it.
    TakeArrivals();
    // 3. Select within the triangle budget: every node the walk asks for is marked as used in this frame.
    pixelsPerTangent_ = PixelsPerTangent(view);
    SelectForView(view, controls.landPixelError, std::min(frameSeconds, kLongestFrameSeconds));
    // 4. Give back idle nodes after the selection, so that none drawn now goes.
    nodes_.KeepWithinBudget(frame_, source_.layout.levels - 1);
    // 5. What the budget still cannot hold shrinks the surfaces, before any is asked for.
    FitSurfacesToBudget();
    // 6. Ask for what the view misses, at the surfaces' size just fitted.
    const std::vector<NodeRequest> wanted = WantedReads(view.Position());
    workers_.Request(wanted);
    // 7. The frame's figures, of the cache as the frame leaves it.
    CountFrame(wanted.size(), start);
    // 8. What the readers' burst freed goes back to the system.
    GiveBackFreedMemory();
}

void StreamedLand::TakeArrivals() {
    for (const std::string& line : workers_.TakeMessages()) Console::PrintfLine(512, "%s\n", line.c_str());
    size_t texels = 0;
    for (int taken = 0; taken < kUploadsPerFrame && texels < kUploadTexelsPerFrame; ++taken) {
        std::vector<NodeResult> finished = workers_.TakeFinished(1);
        if (finished.empty()) return;
        NodeResult& result = finished.front();
        if (result.ok) {
            texels += result.grid.texture.size();
            if (nodes_.Has(result.grid.key))
                nodes_.ReplaceSurface(result.grid);
            else
                nodes_.Add(result.grid, frame_);
            ++stats_.uploads;
        } else if (failed_.insert(result.grid.key).second) {
            Console::PrintfLine(256, "ERROR: %s (the land there stays at coarser detail)\n", result.error.c_str());
        }
    }
}

SelectionRules StreamedLand::Rules(const ViewFrustum& view, float pixelError) const {
    const double height = view.screenHeight > 0 ? view.screenHeight : kAssumedScreenHeight;
    const double pixels = height * height * view.tanH / std::max(view.tanV, 1e-6f);
    return {pixelError, pixelsPerTangent_, source_.options.trianglesPerPixel * pixels, indexCount_ / 3};
}

SelectionRules StreamedLand::Rules(const ViewFrustum& view, float pixelError, double frameSeconds) const {
    SelectionRules rules = Rules(view, pixelError);
    rules.easedError = float(selection_.pixelError * std::exp2(-frameSeconds / kErrorHalvingSeconds));
    return rules;
}

const GlobeSight* StreamedLand::SightFrom(const Vector3& eye) {
    if (!placement_) return nullptr;
    sight_.frame = earth_;
    sight_.eye = FromFrame(earth_, {eye.x, eye.y, eye.z});
    if (!placement_->ToSample(GeodeticOf(sight_.eye), sight_.column, sight_.row))
        sight_.column = sight_.row = std::nan("");  // no node lies under the camera
    sight_.occluderRadius = kEarthPolarRadius + std::min(0.0, double(source_.layout.lowest));
    return &sight_;
}

void StreamedLand::SelectForView(const ViewFrustum& view, float pixelError, double frameSeconds) {
    const Vector3 eye = view.Position();
    SelectNodes(source_.layout, Rules(view, pixelError, frameSeconds), view, eye.x, eye.y, eye.z,
                nodes_.LookupMarkingUse(frame_), selection_, SightFrom(eye));
    eye_ = eye;
    drawnIndex_.clear();
    for (size_t i = 0; i < selection_.drawn.size(); ++i) drawnIndex_[selection_.drawn[i].key] = i;
}

// What the view may outgrow the budget with once nothing idle is left to
// give back: surfaces then halve in texels along each side until it fits,
// and grow again when a step finer fits with room to spare (a step holds
// about four times the texels, so the two never alternate).
void StreamedLand::FitSurfacesToBudget() {
    if (workers_.Busy() > 0) return;  // the last step has not come to rest yet
    const bool over = nodes_.OverBudget();
    const bool roomy = nodes_.RoomForFinerSurfaces();
    textureShrink_ += (over && textureShrink_ < kMostTextureShrink) - (roomy && textureShrink_ > 0);
}

// What the view wants read: missing children, then drawn nodes whose
// surface is coarser than their distance now asks for, and over the budget
// every node whose surface is finer.
std::vector<NodeRequest> StreamedLand::WantedReads(const Vector3& eye) const {
    auto needs = [&](const NodeKey& key, const NodeBounds& bounds) {
        const double distance = DistanceToNode(source_.layout, key, bounds, eye.x, eye.y, eye.z, Sight());
        return SurfaceSideFor(source_, key.level, distance, pixelsPerTangent_, textureShrink_);
    };
    std::vector<NodeRequest> requests;
    auto ask = [&](const NodeKey& key, int side) {
        if (!failed_.count(key)) requests.push_back({key, side});
    };
    // A child not loaded yet lies within its parent's heights (the parent
    // was drawn this frame, so the budget kept it).
    for (const NodeKey& key : selection_.wanted) {
        const LoadedNode* parent = nodes_.Find({key.level + 1, key.x / 2, key.z / 2});
        ask(key, parent == nullptr ? kNodeSide : needs(key, parent->bounds));
    }
    for (const DrawnNode& drawn : selection_.drawn) {
        const LoadedNode& node = nodes_.At(drawn.key);
        const int side = needs(drawn.key, node.bounds);
        if (node.textureSide < side) ask(drawn.key, side);
    }
    if (nodes_.OverBudget())
        for (const auto& [key, node] : nodes_)
            if (const int side = needs(key, node.bounds); node.textureSide > side) ask(key, side);
    if (requests.size() > kMostReadsAsked) requests.resize(kMostReadsAsked);
    return requests;
}

// glibc keeps what a thread frees in that thread's arena for its next
// allocations: after a burst of reads the readers' arenas and the main
// one (nodes given back) hold tens of MB that nothing uses. Trimming walks
// every arena, so it waits until the readers rest, and at most once a second.
void StreamedLand::GiveBackFreedMemory() {
    readSinceTrim_ = readSinceTrim_ || workers_.Busy() > 0;
    const double now = CostSeconds();
    if (!readSinceTrim_ || workers_.Busy() > 0 || now - lastTrimSeconds_ < kTrimIntervalSeconds) return;
    malloc_trim(0);
    readSinceTrim_ = false;
    lastTrimSeconds_ = now;
}

void StreamedLand::CountFrame(size_t wanted, double startSeconds) {
    stats_.nodesDrawn = int(selection_.drawn.size());
    stats_.drawCalls = stats_.nodesDrawn;  // one per node
    stats_.triangles = stats_.nodesDrawn * indexCount_ / 3;
    stats_.residentNodes = int(nodes_.Count());
    stats_.residentBytes = nodes_.ResidentBytes();
    stats_.pendingReads = int(workers_.Busy());
    stats_.settled = wanted == 0 && !selection_.easing;
    stats_.pixelError = selection_.pixelError;
    stats_.levelsShortUnderCamera = selection_.levelsShortUnderCamera;
    stats_.selectMs = (CostSeconds() - startSeconds) * 1e3;
}

Vec3d StreamedLand::GlobeWorldOfSample(double column, double row, double height) const {
    return ToFrame(earth_, placement_->ToEcef(column, row, height));
}

bool StreamedLand::GlobeSampleAt(Vec3d world, double& column, double& row) const {
    return placement_->ToSample(GeodeticOf(FromFrame(earth_, world)), column, row);
}

Vector3 StreamedLand::WorldOfSample(double column, double row, double height) const {
    const LandLayout& layout = source_.layout;
    if (!placement_) return {float(layout.WorldX(column)), float(height), float(layout.WorldZ(row))};
    const Vec3d world = GlobeWorldOfSample(column, row, height);
    return {float(world.x), float(world.y), float(world.z)};
}

bool StreamedLand::SampleAt(Vector3 world, double& column, double& row) const {
    const LandLayout& layout = source_.layout;
    if (placement_) return GlobeSampleAt({world.x, world.y, world.z}, column, row);
    column = layout.ColumnAt(world.x);
    row = layout.RowAt(world.z);
    return true;
}

// The Earth's vertical under (x, z) is not the frame's y away from the
// anchor: the point found under it is moved back over (x, z) a few times.
template <typename HeightOfSample>
float StreamedLand::GlobeSurfaceY(float x, float z, const HeightOfSample& heightAt) const {
    constexpr int kSteps = 3;
    Vec3d probe{x, 0, z}, surface{x, source_.layout.lowest, z};
    for (int step = 0; step < kSteps; ++step) {
        double column, row;
        if (!GlobeSampleAt(probe, column, row)) break;
        surface = GlobeWorldOfSample(column, row, heightAt(column, row));
        probe.x += x - surface.x;
        probe.z += z - surface.z;
    }
    return float(surface.y);
}

float StreamedLand::HeightAt(float x, float z, int) const {
    const LandLayout& layout = source_.layout;
    if (placement_)
        return GlobeSurfaceY(x, z, [this](double column, double row) { return HeightAtSample(column, row); });
    return HeightAtSample(layout.ColumnAt(x), layout.RowAt(z));
}

float StreamedLand::HeightAtSample(double column, double row) const {
    const LandLayout& layout = source_.layout;
    const int top = layout.levels - 1;
    const double topSide = layout.NodeSamples(top);
    NodeKey key{top, int(std::floor(column / topSide)), int(std::floor(row / topSide))};
    const LoadedNode* node = nodes_.Find(key);
    if (node == nullptr) return layout.lowest;
    // Down to the finest loaded node under the point.
    while (key.level > 0) {
        const double side = layout.NodeSamples(key.level - 1);
        const NodeKey child{key.level - 1, int(std::floor(column / side)), int(std::floor(row / side))};
        const LoadedNode* found = nodes_.Find(child);
        if (found == nullptr) break;
        key = child;
        node = found;
    }
    const double step = double(1 << key.level);
    const double u =
        std::clamp((column - key.x * double(layout.NodeSamples(key.level))) / step, 0.0, double(kNodeQuads));
    const double v = std::clamp((row - key.z * double(layout.NodeSamples(key.level))) / step, 0.0, double(kNodeQuads));
    const int i = std::min(int(u), kNodeQuads - 1), j = std::min(int(v), kNodeQuads - 1);
    const double fu = u - i, fv = v - j;
    const std::vector<float>& h = node->heights;
    const double north = h[j * kNodeSide + i] * (1 - fu) + h[j * kNodeSide + i + 1] * fu;
    const double south = h[(j + 1) * kNodeSide + i] * (1 - fu) + h[(j + 1) * kNodeSide + i + 1] * fu;
    return float(north * (1 - fv) + south * fv);
}

LandExtent StreamedLand::Extent() const {
    const LandLayout& layout = source_.layout;
    return {0.5 * layout.width * layout.spacingX, 0.5 * layout.height * layout.spacingZ};
}

// A vertex of a drawn node as data/land.vsh places it: its own height
// blended toward its parent's surface by its distance from the camera, at
// least by the node's arrival.
float StreamedLand::DrawnVertexHeight(const DrawnNode& drawn, const LoadedNode& node, const LoadedNode* parent,
                                      int column, int row) const {
    const LandLayout& layout = source_.layout;
    const NodeKey& key = drawn.key;
    const float own = node.heights[size_t(row) * kNodeSide + column];
    float coarse = own;
    if (parent != nullptr) {
        // The parent's triangles at the vertex (stream/node_reader.cpp's CoarseSurface).
        constexpr int kHalf = kNodeQuads / 2;
        const int x0 = (key.x % 2) * kHalf, z0 = (key.z % 2) * kHalf;
        const float a = parent->heights[size_t(z0 + row / 2) * kNodeSide + x0 + column / 2];
        const float b = parent->heights[size_t(z0 + (row + 1) / 2) * kNodeSide + x0 + (column + 1) / 2];
        coarse = (a + b) * 0.5f;
    }
    const double side = layout.NodeSamples(key.level), step = double(1 << key.level);
    const double sampleColumn = key.x * side + column * step, sampleRow = key.z * side + row * step;
    double distance;
    if (placement_) {
        distance = Length(GlobeWorldOfSample(sampleColumn, sampleRow, own) - Vec3d{eye_.x, eye_.y, eye_.z});
    } else {
        const double dx = layout.WorldX(sampleColumn) - eye_.x;
        const double dz = layout.WorldZ(sampleRow) - eye_.z;
        distance = std::sqrt(dx * dx + double(own - eye_.y) * (own - eye_.y) + dz * dz);
    }
    const double length = std::max(drawn.morphEnd - drawn.morphStart, 1e-3f);
    const double blend = std::min(std::max((distance - drawn.morphStart) / length, double(node.arrival)), 1.0);
    return float(own + blend * (coarse - own));
}

float StreamedLand::SurfaceAt(float x, float z) const {
    const LandLayout& layout = source_.layout;
    if (placement_)
        return GlobeSurfaceY(x, z, [this](double column, double row) { return SurfaceAtSample(column, row); });
    return SurfaceAtSample(layout.ColumnAt(x), layout.RowAt(z));
}

float StreamedLand::SurfaceAtSample(double column, double row) const {
    const LandLayout& layout = source_.layout;
    for (int level = layout.levels - 1; level >= 0; --level) {
        const double side = layout.NodeSamples(level);
        const NodeKey key{level, int(std::floor(column / side)), int(std::floor(row / side))};
        const auto found = drawnIndex_.find(key);
        if (found == drawnIndex_.end()) continue;
        const DrawnNode& drawn = selection_.drawn[found->second];
        const LoadedNode& node = nodes_.At(key);
        const LoadedNode* parent = level + 1 < layout.levels ? nodes_.Find({level + 1, key.x / 2, key.z / 2}) : nullptr;
        const double step = double(1 << level);
        const double u = std::clamp((column - key.x * side) / step, 0.0, double(kNodeQuads));
        const double v = std::clamp((row - key.z * side) / step, 0.0, double(kNodeQuads));
        const int i = std::min(int(u), kNodeQuads - 1), j = std::min(int(v), kNodeQuads - 1);
        const double fu = u - i, fv = v - j;
        auto at = [&](int di, int dj) { return double(DrawnVertexHeight(drawn, node, parent, i + di, j + dj)); };
        // The cell's two triangles meet on its north-west to south-east diagonal.
        const double nw = at(0, 0), se = at(1, 1);
        if (fv >= fu) return float(nw * (1 - fv) + at(0, 1) * (fv - fu) + se * fu);
        return float(nw * (1 - fu) + at(1, 0) * (fu - fv) + se * fv);
    }
    return HeightAtSample(column, row);
}
