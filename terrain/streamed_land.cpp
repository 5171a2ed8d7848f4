#include "terrain/streamed_land.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/log.h"
#include "formats/scene.h"
#include "resources/material_manager.h"

namespace {

constexpr int kGridVertices = kNodeSide * kNodeSide;
constexpr int kSkirtVertices = 4 * kNodeSide;
constexpr int kNodeVertices = kGridVertices + kSkirtVertices;

// What a node's buffer holds per vertex: its own and its parent's height.
struct NodeVertex {
    float height, coarseHeight;
};

// The grid vertex an edge's skirt hangs from: side 0 north, 1 south, 2 west, 3 east.
int EdgeVertex(int side, int i) {
    switch (side) {
        case 0: return i;
        case 1: return kNodeQuads * kNodeSide + i;
        case 2: return i * kNodeSide;
        default: return i * kNodeSide + kNodeQuads;
    }
}

// The shared grid: (column, row, skirt) per vertex, the skirts after the grid.
std::vector<float> GridVertices() {
    std::vector<float> v;
    v.reserve(3 * kNodeVertices);
    for (int row = 0; row < kNodeSide; ++row)
        for (int column = 0; column < kNodeSide; ++column) v.insert(v.end(), {float(column), float(row), 0.0f});
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < kNodeSide; ++i) {
            const int e = EdgeVertex(side, i);
            v.insert(v.end(), {float(e % kNodeSide), float(e / kNodeSide), 1.0f});
        }
    return v;
}

// Two triangles per cell, split from its north-west to its south-east
// corner (the split the readers' parent surfaces assume), counter-clockwise
// seen from above; then each skirt facing out of the node.
std::vector<uint16_t> GridIndices() {
    std::vector<uint16_t> i;
    for (int row = 0; row < kNodeQuads; ++row)
        for (int column = 0; column < kNodeQuads; ++column) {
            const uint16_t nw = uint16_t(row * kNodeSide + column), ne = uint16_t(nw + 1);
            const uint16_t sw = uint16_t(nw + kNodeSide), se = uint16_t(sw + 1);
            i.insert(i.end(), {nw, sw, se, nw, se, ne});
        }
    for (int side = 0; side < 4; ++side) {
        // Walking the edge with the node on the left keeps the skirt's front outward.
        const bool reversed = side == 0 || side == 3;
        for (int k = 0; k < kNodeQuads; ++k) {
            const int a = reversed ? k + 1 : k, b = reversed ? k : k + 1;
            const uint16_t top0 = uint16_t(EdgeVertex(side, a)), top1 = uint16_t(EdgeVertex(side, b));
            const uint16_t low0 = uint16_t(kGridVertices + side * kNodeSide + a);
            const uint16_t low1 = uint16_t(kGridVertices + side * kNodeSide + b);
            i.insert(i.end(), {top0, low0, low1, top0, low1, top1});
        }
    }
    return i;
}

void MakeSharedBuffers(StreamedLand& land) {
    const std::vector<float> grid = GridVertices();
    const std::vector<uint16_t> indices = GridIndices();
    glGenBuffersARB(1, &land.gridBuffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, land.gridBuffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW_ARB);
    glGenBuffersARB(1, &land.indexBuffer);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, land.indexBuffer);
    glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                    GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    land.indexCount = int(indices.size());
}

std::vector<NodeVertex> NodeVertices(const NodeGrid& grid) {
    std::vector<NodeVertex> v(kNodeVertices);
    for (int k = 0; k < kGridVertices; ++k) v[k] = {grid.heights[k], grid.coarseHeights[k]};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < kNodeSide; ++i) v[kGridVertices + side * kNodeSide + i] = v[EdgeVertex(side, i)];
    return v;
}

// Linear, no mipmaps: a node's texels are chosen near one per pixel where
// it is drawn, and each minified lookup would cost the frame.
GLuint UploadTexture(const NodeGrid& grid) {
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, grid.textureSide, grid.textureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 grid.texture.data());
    glBindTexture(GL_TEXTURE_2D, MaterialManager::GetState().unitTable[0]);
    return texture;
}

// Another surface for a node already loaded (finer as the view comes near,
// coarser under the budget's pressure) replaces its texture alone.
void Resurface(StreamedLand& land, LoadedNode& node, const NodeGrid& grid) {
    if (grid.textureSide == node.textureSide) return;
    MaterialManager::DeleteTexture(node.texture);
    node.texture = UploadTexture(grid);
    node.textureSide = grid.textureSide;
    land.residentBytes -= node.bytes;
    node.bytes = LoadedNodeBytes(grid.textureSide);
    land.residentBytes += node.bytes;
}

void Upload(StreamedLand& land, NodeGrid& grid) {
    if (auto it = land.nodes.find(grid.key); it != land.nodes.end()) return Resurface(land, it->second, grid);
    LoadedNode node;
    const std::vector<NodeVertex> vertices = NodeVertices(grid);
    glGenBuffersARB(1, &node.buffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, node.buffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(vertices.size() * sizeof(NodeVertex)), vertices.data(),
                    GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    node.texture = UploadTexture(grid);
    node.textureSide = grid.textureSide;
    node.bytes = LoadedNodeBytes(grid.textureSide);
    node.bounds = {grid.lowest, grid.highest};
    node.heights = std::move(grid.heights);
    node.error = grid.error;
    node.lastUsed = land.frame;
    const int level = grid.key.level;
    if (level < int(land.levelErrors.size())) {
        land.levelErrors[level].Add(grid.error);
        land.rangesStale = true;
    }
    land.residentBytes += node.bytes;
    land.arriving.push_back(grid.key);
    land.nodes[grid.key] = std::move(node);
}

void Forget(StreamedLand& land, std::unordered_map<NodeKey, LoadedNode, NodeKeyHash>::iterator it) {
    glDeleteBuffersARB(1, &it->second.buffer);
    MaterialManager::DeleteTexture(it->second.texture);
    land.residentBytes -= it->second.bytes;
    land.nodes.erase(it);
}

void TakeArrivals(StreamedLand& land) {
    for (const std::string& line : land.workers.TakeMessages()) Console::PrintfLine(512, "%s\n", line.c_str());
    size_t texels = 0;
    for (int taken = 0; taken < kUploadsPerFrame && texels < kUploadTexelsPerFrame; ++taken) {
        std::vector<NodeResult> finished = land.workers.TakeFinished(1);
        if (finished.empty()) return;
        NodeResult& result = finished.front();
        if (result.ok) {
            texels += result.grid.texture.size();
            Upload(land, result.grid);
            ++land.stats.uploads;
        } else if (land.failed.insert(result.grid.key).second) {
            Console::PrintfLine(256, "ERROR: %s (the land there stays at coarser detail)\n", result.error.c_str());
        }
    }
}

bool HasLoadedChild(const StreamedLand& land, const NodeKey& key) {
    if (key.level == 0) return false;
    for (int d = 0; d < 4; ++d)
        if (land.nodes.count({key.level - 1, 2 * key.x + (d & 1), 2 * key.z + (d >> 1)})) return true;
    return false;
}

// Gives back the least recently used nodes no longer drawn, leaves of the
// loaded tree only, never the top level. Once over the budget it frees a
// tenth more than needed, so the scan runs now and then, not every frame.
void KeepWithinBudget(StreamedLand& land) {
    if (land.residentBytes <= land.budgetBytes) return;
    const size_t target = land.budgetBytes / 10 * 9;
    const int top = land.source.layout.levels - 1;
    std::vector<std::pair<uint64_t, NodeKey>> idle;
    for (const auto& [key, node] : land.nodes)
        if (node.lastUsed < land.frame && key.level < top) idle.push_back({node.lastUsed, key});
    std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.level < b.second.level;
    });
    for (const auto& entry : idle) {
        if (land.residentBytes <= target) break;
        if (HasLoadedChild(land, entry.second)) continue;
        Forget(land, land.nodes.find(entry.second));
    }
}

void RefreshRanges(StreamedLand& land, float pixelError, float pixelsPerTangent) {
    if (!land.rangesStale && pixelError == land.rangesPixelError && pixelsPerTangent == land.rangesPixelsPerTangent)
        return;
    std::vector<float> errors;
    for (const ErrorHistogram& level : land.levelErrors) errors.push_back(level.Quantile(kErrorShare));
    land.ranges = MakeLevelRanges(land.source.layout, errors, pixelError, pixelsPerTangent);
    land.rangesPixelError = pixelError;
    land.rangesPixelsPerTangent = pixelsPerTangent;
    land.rangesStale = false;
}

// What the view wants loaded: missing children, then drawn nodes whose
// surface is coarser than their distance now asks for, and over the budget
// every node whose surface is finer.
std::vector<NodeRequest> Requests(const StreamedLand& land, const Vector3& eye) {
    auto needs = [&](const NodeKey& key, const NodeBounds& bounds) {
        const double distance = DistanceToBox(BoxOf(land.source.layout, key, bounds), eye.x, eye.y, eye.z);
        return SurfaceSideFor(land.source, key.level, distance, land.pixelsPerTangent, land.textureShrink);
    };
    std::vector<NodeRequest> requests;
    auto ask = [&](const NodeKey& key, int side) {
        if (!land.failed.count(key)) requests.push_back({key, side});
    };
    // A child not loaded yet lies within its parent's heights (the parent
    // was drawn this frame, so the budget kept it).
    for (const NodeKey& key : land.selection.wanted) {
        const auto parent = land.nodes.find({key.level + 1, key.x / 2, key.z / 2});
        ask(key, parent == land.nodes.end() ? kNodeSide : needs(key, parent->second.bounds));
    }
    for (const DrawnNode& drawn : land.selection.drawn) {
        const LoadedNode& node = land.nodes.at(drawn.key);
        const int side = needs(drawn.key, node.bounds);
        if (node.textureSide < side) ask(drawn.key, side);
    }
    if (land.residentBytes > land.budgetBytes)
        for (const auto& [key, node] : land.nodes)
            if (const int side = needs(key, node.bounds); node.textureSide > side) ask(key, side);
    return requests;
}

// What the view draws may outgrow the budget once nothing idle is left to
// give back: surfaces then halve in texels along each side until it fits,
// and grow again when a step finer fits with room to spare (a step holds
// about four times the texels, so the two never alternate).
void FitSurfacesToBudget(StreamedLand& land) {
    if (land.workers.Busy() > 0) return;  // the last step has not come to rest yet
    const bool over = land.residentBytes > land.budgetBytes;
    const bool roomy = land.residentBytes * 4 < land.budgetBytes / 10 * 9;
    const int shrink =
        land.textureShrink + (over && land.textureShrink < kMostTextureShrink) - (roomy && land.textureShrink > 0);
    land.textureShrink = shrink;
}

void AgeArrivals(StreamedLand& land, float seconds) {
    const float step = seconds / kArrivalSeconds;
    auto done = [&](const NodeKey& key) {
        auto it = land.nodes.find(key);
        if (it == land.nodes.end()) return true;
        it->second.arrival = std::max(0.0f, it->second.arrival - step);
        return it->second.arrival == 0;
    };
    land.arriving.erase(std::remove_if(land.arriving.begin(), land.arriving.end(), done), land.arriving.end());
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int ReaderThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)); }

}  // namespace

int SurfaceSideFor(const LandSource& source, int level, double distance, double pixelsPerTangent, int shrink) {
    const LandLayout& layout = source.layout;
    const double span = layout.NodeSamples(level) * std::max(layout.spacingX, layout.spacingZ);
    const double most = kMostTextureSide - 1;
    const double pixels = distance > span * pixelsPerTangent / most ? span * pixelsPerTangent / distance : most;
    return NodeTextureSide(source, level, int(std::ceil(std::ldexp(pixels, -shrink))) + 1);
}

size_t LoadedNodeBytes(int textureSide) {
    return kNodeVertices * sizeof(NodeVertex) + kGridVertices * sizeof(float) + sizeof(LoadedNode) + 64 +
           size_t(textureSide) * textureSide * 4;
}

std::unique_ptr<StreamedLand> OpenStreamedLand(const LandOptions& options, size_t budgetBytes, std::string& error) {
    auto land = std::make_unique<StreamedLand>();
    if (!OpenLandSource(options, land->source, error)) return nullptr;
    const LandLayout& layout = land->source.layout;
    land->budgetBytes = budgetBytes;
    land->levelErrors.assign(layout.levels, ErrorHistogram{});
    NodeReader reader;
    if (!reader.Open(land->source, error)) return nullptr;
    MakeSharedBuffers(*land);
    const int top = layout.levels - 1;
    for (int z = 0; z < NodesDown(layout, top); ++z)
        for (int x = 0; x < NodesAcross(layout, top); ++x) {
            NodeGrid grid;
            if (!reader.Read({{top, x, z}, kNodeSide}, grid, error)) {
                ReleaseStreamedLand(*land);
                return nullptr;
            }
            grid.key = {top, x, z};
            Upload(*land, grid);
            land->nodes[grid.key].arrival = 0;
        }
    if (!land->workers.Start(land->source, ReaderThreads(), error)) {
        ReleaseStreamedLand(*land);
        return nullptr;
    }
    land->lastFrameSeconds = Now();
    return land;
}

void ReleaseStreamedLand(StreamedLand& land) {
    for (auto& entry : land.nodes) {
        glDeleteBuffersARB(1, &entry.second.buffer);
        MaterialManager::DeleteTexture(entry.second.texture);
    }
    land.nodes.clear();
    land.residentBytes = 0;
    if (land.gridBuffer) glDeleteBuffersARB(1, &land.gridBuffer);
    if (land.indexBuffer) glDeleteBuffersARB(1, &land.indexBuffer);
    land.gridBuffer = land.indexBuffer = 0;
}

void UpdateStreamedLand(StreamedLand& land, const ViewFrustum& view, float pixelError) {
    const double start = Now();
    ++land.frame;
    land.stats = {};
    AgeArrivals(land, float(std::min(start - land.lastFrameSeconds, 0.25)));
    land.lastFrameSeconds = start;
    TakeArrivals(land);

    const float pixelsPerTangent =
        0.5f * (view.screenHeight > 0 ? view.screenHeight : kAssumedScreenHeight) / view.tanV;
    RefreshRanges(land, pixelError, pixelsPerTangent);
    land.pixelsPerTangent = pixelsPerTangent;
    const Vector3 eye = view.Position();
    const uint64_t frame = land.frame;
    const NodeLookup lookup = [&land, frame](const NodeKey& key) -> const NodeBounds* {
        auto it = land.nodes.find(key);
        if (it == land.nodes.end()) return nullptr;
        it->second.lastUsed = frame;
        return &it->second.bounds;
    };
    SelectNodes(land.source.layout, land.ranges, view, eye.x, eye.y, eye.z, lookup, land.selection);

    KeepWithinBudget(land);
    FitSurfacesToBudget(land);
    const std::vector<NodeRequest> wanted = Requests(land, eye);
    land.workers.Request(wanted);

    LandFrameStats& stats = land.stats;
    stats.nodesDrawn = int(land.selection.drawn.size());
    stats.drawCalls = stats.nodesDrawn;  // one per node
    stats.triangles = stats.nodesDrawn * land.indexCount / 3;
    stats.residentNodes = int(land.nodes.size());
    stats.residentBytes = land.residentBytes;
    stats.pendingReads = int(land.workers.Busy());
    stats.settled = wanted.empty();
    stats.selectMs = (Now() - start) * 1e3;
}

float StreamedHeightAt(const StreamedLand& land, double x, double z) {
    const LandLayout& layout = land.source.layout;
    const double column = layout.ColumnAt(x), row = layout.RowAt(z);
    const int top = layout.levels - 1;
    const double topSide = layout.NodeSamples(top);
    NodeKey key{top, int(std::floor(column / topSide)), int(std::floor(row / topSide))};
    auto it = land.nodes.find(key);
    if (it == land.nodes.end()) return layout.lowest;
    // Down to the finest loaded node under the point.
    while (key.level > 0) {
        const double side = layout.NodeSamples(key.level - 1);
        const NodeKey child{key.level - 1, int(std::floor(column / side)), int(std::floor(row / side))};
        auto found = land.nodes.find(child);
        if (found == land.nodes.end()) break;
        key = child;
        it = found;
    }
    const double step = double(1 << key.level);
    const double u =
        std::clamp((column - key.x * double(layout.NodeSamples(key.level))) / step, 0.0, double(kNodeQuads));
    const double v = std::clamp((row - key.z * double(layout.NodeSamples(key.level))) / step, 0.0, double(kNodeQuads));
    const int i = std::min(int(u), kNodeQuads - 1), j = std::min(int(v), kNodeQuads - 1);
    const double fu = u - i, fv = v - j;
    const std::vector<float>& h = it->second.heights;
    const double north = h[j * kNodeSide + i] * (1 - fu) + h[j * kNodeSide + i + 1] * fu;
    const double south = h[(j + 1) * kNodeSide + i] * (1 - fu) + h[(j + 1) * kNodeSide + i + 1] * fu;
    return float(north * (1 - fv) + south * fv);
}
