/*
 * Uploads streamed land's nodes to the graphics card and keeps the cache's books. Add turns a read
 * NodeGrid into a vertex buffer, a texture and kept heights, charging LoadedNodeBytes to
 * residentBytes_. ReplaceSurface swaps the texture alone, and Forget or ForgetAll delete the GL
 * objects and refund the bytes. The selection marks use through LookupMarkingUse, and
 * KeepWithinBudget evicts by those marks.
 */
#include "terrain/loaded_nodes.h"

#include <algorithm>
#include <utility>
#include "resources/material_manager.h"
#include "terrain/node_mesh.h"

namespace {

template <typename Vertex>
GLuint UploadVertices(const std::vector<Vertex>& vertices) {
    GLuint buffer;
    glGenBuffersARB(1, &buffer);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                    GL_STATIC_DRAW_ARB);
    // While an array buffer is bound, later vertex-array pointers would be read as offsets into
    // it.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return buffer;
}

// Heights on flat land, positions on the globe.
GLuint UploadShape(const NodeGrid& grid) {
    if (OnGlobe(grid)) return UploadVertices(GlobeNodeVertices(grid));
    return UploadVertices(NodeVertices(grid));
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
    // Rebinds what the material manager's state records for unit 0, so that record still matches
    // GL.
    glBindTexture(GL_TEXTURE_2D, MaterialManager::GetState().unitTable[0]);
    return texture;
}

}  // namespace

size_t LoadedNodeBytes(int textureSide, bool onGlobe) {
    // A driver's copy of a texture, rows padded to 64 bytes and to a
    // multiple of four (Mesa's software driver, measured; a GPU pads as
    // much): a 17² surface takes twice its texels, a 257² one 7% more.
    const size_t rowBytes = (size_t(textureSide) * 4 + 63) / 64 * 64;
    const size_t rows = (size_t(textureSide) + 3) / 4 * 4;
    const size_t vertexBytes = onGlobe ? sizeof(GlobeNodeVertex) : sizeof(NodeVertex);
    return kNodeVertices * vertexBytes + kGridVertices * sizeof(float) + sizeof(LoadedNode) + 64 + rowBytes * rows;
}

const LoadedNode* LoadedNodes::Find(const NodeKey& key) const {
    const auto found = nodes_.find(key);
    return found == nodes_.end() ? nullptr : &found->second;
}

void LoadedNodes::Add(NodeGrid& grid, uint64_t frame, bool arrived) {
    LoadedNode node;
    node.buffer = UploadShape(grid);
    node.texture = UploadTexture(grid);
    node.textureSide = grid.textureSide;
    node.onGlobe = OnGlobe(grid);
    node.bytes = LoadedNodeBytes(grid.textureSide, node.onGlobe);
    node.bounds = {grid.lowest, grid.highest, grid.detail, grid.detail, grid.centre, grid.radius};
    // The grid gives up its heights, so the caller must not read them afterwards.
    node.heights = std::move(grid.heights);
    node.error = grid.error;
    node.lastUsed = frame;
    // An arrived node is still queued, at arrival 0; AgeArrivals drops it on its next pass.
    if (arrived) node.arrival = 0;
    residentBytes_ += node.bytes;
    arriving_.push_back(grid.key);
    nodes_[grid.key] = std::move(node);
}

void LoadedNodes::ReplaceSurface(const NodeGrid& grid) {
    // at() throws std::out_of_range for a node that is not loaded; an equal texture side keeps the
    // current texture.
    LoadedNode& node = nodes_.at(grid.key);
    if (grid.textureSide == node.textureSide) return;
    MaterialManager::DeleteTexture(node.texture);
    node.texture = UploadTexture(grid);
    node.textureSide = grid.textureSide;
    residentBytes_ -= node.bytes;
    node.bytes = LoadedNodeBytes(grid.textureSide, node.onGlobe);
    residentBytes_ += node.bytes;
}

// The iterator must point at a loaded node; its key may stay in arriving_.
void LoadedNodes::Forget(Map::iterator node) {
    glDeleteBuffersARB(1, &node->second.buffer);
    MaterialManager::DeleteTexture(node->second.texture);
    residentBytes_ -= node->second.bytes;
    nodes_.erase(node);
}

void LoadedNodes::ForgetAll() {
    for (auto& entry : nodes_) {
        glDeleteBuffersARB(1, &entry.second.buffer);
        MaterialManager::DeleteTexture(entry.second.texture);
    }
    nodes_.clear();
    arriving_.clear();
    residentBytes_ = 0;
}

NodeLookup LoadedNodes::LookupMarkingUse(uint64_t frame) {
    // The lookup must not outlive the cache, and the bounds it returns stay valid until that node
    // is forgotten.
    return [this, frame](const NodeKey& key) -> const NodeBounds* {
        auto found = nodes_.find(key);
        if (found == nodes_.end()) return nullptr;
        found->second.lastUsed = frame;
        return &found->second.bounds;
    };
}

void LoadedNodes::AgeArrivals(float seconds) {
    // A 0.1 s frame takes 0.2 off, so a node blends in over five such frames.
    const float step = seconds / kArrivalSeconds;
    auto done = [&](const NodeKey& key) {
        auto found = nodes_.find(key);
        // Keys of nodes that were forgotten while still arriving are dropped here.
        if (found == nodes_.end()) return true;
        found->second.arrival = std::max(0.0f, found->second.arrival - step);
        return found->second.arrival == 0;
    };
    arriving_.erase(std::remove_if(arriving_.begin(), arriving_.end(), done), arriving_.end());
}

bool LoadedNodes::HasLoadedChild(const NodeKey& key) const {
    // Level 0 is the finest. Children are one level down, at twice the coordinates plus 0 or 1 on
    // each axis.
    if (key.level == 0) return false;
    for (int d = 0; d < 4; ++d)
        if (nodes_.count({key.level - 1, 2 * key.x + (d & 1), 2 * key.z + (d >> 1)})) return true;
    return false;
}

void LoadedNodes::KeepWithinBudget(uint64_t frame, int topLevel) {
    if (!OverBudget()) return;
    // With a 100 MB budget, eviction stops at 90 MB.
    const size_t target = budgetBytes_ / 10 * 9;
    std::vector<std::pair<uint64_t, NodeKey>> idle;
    for (const auto& [key, node] : nodes_)
        if (node.lastUsed < frame && key.level < topLevel) idle.push_back({node.lastUsed, key});
    std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) {
        // Oldest use comes first, and finer levels first on ties, so a child goes before its
        // parent, which is then a leaf when its turn comes.
        return a.first != b.first ? a.first < b.first : a.second.level < b.second.level;
    });
    for (const auto& entry : idle) {
        if (residentBytes_ <= target) break;
        // Only leaves are removed, so no loaded node loses its parent.
        if (HasLoadedChild(entry.second)) continue;
        Forget(nodes_.find(entry.second));
    }
}
