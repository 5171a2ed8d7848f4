// The node cache of streamed land: the nodes on the graphics card, what
// each costs, the byte budget they must fit in and which of them go when it
// is exceeded. One owner keeps the books: the byte count changes only where
// a node is added, gets another surface or is forgotten, and whoever else
// reads the nodes (the upkeep, the drawing, the shell) reads them through
// const accessors. The cache makes each node's buffer and texture and is
// the one that deletes them.
#pragma once
#include <GL/glew.h>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>
#include "stream/land_source.h"
#include "terrain/node_selection.h"

// Seconds over which a node that has just arrived blends from its parent's
// shape into its own.
constexpr float kArrivalSeconds = 0.5f;

struct LoadedNode {
    GLuint buffer = 0;   // per-vertex heights
    GLuint texture = 0;  // the lit surface
    int textureSide = 0;
    bool onGlobe = false;        // its buffer holds positions (GlobeNodeVertex), not heights
    size_t bytes = 0;            // what the node costs the cache
    NodeBounds bounds;           // for the selection
    std::vector<float> heights;  // kNodeSide² world heights, for height queries
    float error = 0;
    float arrival = 1;  // blend toward the parent, falling to 0 after the upload
    uint64_t lastUsed = 0;
};

// Bytes a loaded node costs: its buffer, its heights, and its texture of
// textureSide² texels as the driver keeps it.
size_t LoadedNodeBytes(int textureSide, bool onGlobe = false);

class LoadedNodes {
public:
    using Map = std::unordered_map<NodeKey, LoadedNode, NodeKeyHash>;

    explicit LoadedNodes(size_t budgetBytes) : budgetBytes_(budgetBytes) {}
    ~LoadedNodes() { ForgetAll(); }
    LoadedNodes(const LoadedNodes&) = delete;
    LoadedNodes& operator=(const LoadedNodes&) = delete;

    const LoadedNode* Find(const NodeKey& key) const;
    const LoadedNode& At(const NodeKey& key) const { return nodes_.at(key); }
    bool Has(const NodeKey& key) const { return nodes_.count(key) > 0; }
    size_t Count() const { return nodes_.size(); }
    Map::const_iterator begin() const { return nodes_.begin(); }
    Map::const_iterator end() const { return nodes_.end(); }

    size_t ResidentBytes() const { return residentBytes_; }
    size_t BudgetBytes() const { return budgetBytes_; }
    bool OverBudget() const { return residentBytes_ > budgetBytes_; }
    // Surfaces a step finer (about four times the texels) would still fit
    // in the budget with a tenth to spare.
    bool RoomForFinerSurfaces() const { return residentBytes_ * 4 < budgetBytes_ / 10 * 9; }
    // Nodes still blending in from their parent's shape.
    bool AnyArriving() const { return !arriving_.empty(); }

    // Uploads a node read for the first time, used in `frame`, blending in
    // from its parent unless `arrived`; its heights are taken from the grid.
    void Add(NodeGrid& grid, uint64_t frame, bool arrived = false);
    // Another surface for a loaded node (finer as the view comes near,
    // coarser under the budget's pressure) replaces its texture alone.
    void ReplaceSurface(const NodeGrid& grid);
    // Deletes every node.
    void ForgetAll();

    // The selection's lookup: a node asked for is marked as used in `frame`.
    NodeLookup LookupMarkingUse(uint64_t frame);
    // Every arriving node blends `seconds` further toward its own shape.
    void AgeArrivals(float seconds);
    // Gives back the least recently used nodes not used in `frame`, leaves
    // of the loaded tree only, never the top level. Once over the budget it
    // frees a tenth more than needed, so the scan runs now and then, not
    // every frame.
    void KeepWithinBudget(uint64_t frame, int topLevel);

private:
    bool HasLoadedChild(const NodeKey& key) const;
    void Forget(Map::iterator node);

    Map nodes_;
    std::vector<NodeKey> arriving_;  // nodes still blending in
    size_t budgetBytes_;
    size_t residentBytes_ = 0;
};
