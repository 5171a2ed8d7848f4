// Culling the resident map's quadtree against the view into the visible
// list, choosing each visible patch's level, and the level settings of the
// terrain the choice reads.
#include "terrain/culling_lod.h"

#include <cmath>
#include <cstdio>
#include "base/log.h"
#include "terrain/resident_land.h"
#include "terrain/terrain.h"

namespace {

// The four children of node i from the farthest to the nearest to the eye
// (in x and z): the visible list is built by prepending, so it then runs
// nearest first. The nearest child is the one whose square holds the eye's
// ground point (FindLeaf's rule), the farthest is across from it.
void ChildrenFarToNear(const QuadTreeNode& node, uint32_t i, Vector3 eye, uint32_t (&children)[4]) {
    const uint32_t nearest = (eye.x > node.centerX ? 1 : 0) + (eye.z > node.centerZ ? 2 : 0);
    const uint32_t first = 4 * i + 1;
    children[0] = first + (nearest ^ 3);
    children[1] = first + (nearest ^ 1);
    children[2] = first + (nearest ^ 2);
    children[3] = first + nearest;
}

// What one culling pass reads besides the map.
struct CullPass {
    const LodRules& rules;
    const ViewFrustum& view;
    Vector3 eye;
};

void AddVisiblePatch(ResidentMap& map, const CullPass& pass, TerrainPatch& patch) {
    patch.next = map.visibleList;
    map.visibleList = &patch;
    SelectLod(map, pass.rules, pass.eye, patch);
}

// Everything below node i is inside the frustum: its leaves are added
// untested, in the same far-to-near order.
void AddInsideNode(ResidentMap& map, const CullPass& pass, uint32_t i) {
    const QuadTree& tree = map.quadTree;
    if (i >= tree.firstLeaf) {
        AddVisiblePatch(map, pass, map.patches[i - tree.firstLeaf]);
        return;
    }
    uint32_t children[4];
    ChildrenFarToNear(tree.nodes[i], i, pass.eye, children);
    for (uint32_t child : children) AddInsideNode(map, pass, child);
}

void CullNode(ResidentMap& map, const CullPass& pass, uint32_t i) {
    const QuadTree& tree = map.quadTree;
    const QuadTreeNode& node = tree.nodes[i];
    const Vector3 center{float(node.centerX), float(node.centerY), float(node.centerZ)};
    const int result = TestSphere(pass.view, center, float(node.radius));
    if (result == FrustumOutside) return;
    if (i >= tree.firstLeaf) {
        AddVisiblePatch(map, pass, map.patches[i - tree.firstLeaf]);
        return;
    }
    uint32_t children[4];
    ChildrenFarToNear(node, i, pass.eye, children);
    for (uint32_t child : children) {
        if (result == FrustumInside)
            AddInsideNode(map, pass, child);
        else
            CullNode(map, pass, child);
    }
}

// Squared distance from the eye to the patch's lowest corner, which both
// level rules measure.
float CornerDistance2(const ResidentMap& map, const TerrainPatch& patch, Vector3 eye) {
    const int half = map.samplesPerSide >> 1;
    const Vector3 corner{float(patch.originX - half), float(patch.originY), float(patch.originZ - half)};
    const Vector3 toCorner = corner - eye;
    return Dot(toCorner, toCorner);
}

// Every patch to the level the error rule settles on from where the eye is.
void SettleLevels(ResidentMap& map, const LodRules& rules, Vector3 eye) {
    // The fixed and distance rules choose a level outright; the error rule
    // steps one level per frame, which from level 0 would draw the whole
    // view at full detail for several frames. Settling waits for it.
    if (rules.mode != LodMode::ErrorRule) return;
    map.levelsUnsettled = false;
    for (TerrainPatch& patch : map.patches) {
        const float allowed = rules.lodThreshold * std::sqrt(CornerDistance2(map, patch, eye));
        patch.lod = uint8_t(ErrorRuleSettledLevel(patch.lod, patch.errors.get(), map.lodCount, allowed));
    }
}

}  // namespace

void CullResidentMap(ResidentMap& map, const LodRules& rules, const ViewFrustum& view) {
    if (!map.HasMap()) return;
    const CullPass pass{rules, view, view.Position()};
    if (map.levelsUnsettled) SettleLevels(map, rules, pass.eye);
    CullNode(map, pass, 0);
}

void SelectLod(ResidentMap& map, const LodRules& rules, Vector3 eye, TerrainPatch& patch) {
    if (!SelectsPerPatch(rules.mode)) {
        patch.lod = uint8_t(rules.fixedLod);
        return;
    }
    if (rules.mode == LodMode::DistanceRule) RefreshDistanceBands(map.distanceBands, rules.lodStep, map.lodCount);
    const float d2 = CornerDistance2(map, patch, eye);
    patch.lod = uint8_t(ChooseLevel(rules, map.distanceBands, patch.lod, patch.errors.get(), map.lodCount, d2));
}

void ResidentLand::Update(const ViewFrustum& view, double, const TerrainControls& controls) {
    CullResidentMap(map_, controls.lod, view);
}

void Terrain::Cull(const ViewFrustum& view, double frameSeconds) {
    if (land_) land_->Update(view, frameSeconds, controls_);
}

void Terrain::SetLod(int level) {
    const int lodCount = map_.lodCount;
    // Without a map there are no levels: every level is out of range and 0 is stored.
    if (level >= lodCount) {
        Console::Printf(50, "Invalid LoD (max %d)\n", lodCount - 1);
        level = lodCount - 1;
    }
    if (level < 0) level = 0;
    controls_.lod.fixedLod = level;
    Console::Printf(50, "LoD set to %d\n", level);
}

void Terrain::SetThreshold(float value) {
    if (!FollowsLevelRules() && value > 0)
        controls_.landPixelError = value;
    else if (!FollowsLevelRules())
        Console::Print("Streamed land needs an error above 0 pixels!\n");
    else if (value >= 0)
        controls_.lod.lodThreshold = value;
    else
        Console::Print("Threshold must be positive or zero!\n");
}

int PatchBorderMask(const TerrainPatch& patch) {
    int levels[4];
    for (int side = 0; side < 4; ++side) {
        const TerrainPatch* neighbour = patch.neighbours[side];
        levels[side] = neighbour ? neighbour->lod : kNoNeighbour;
    }
    return BorderMask(patch.lod, levels);
}
