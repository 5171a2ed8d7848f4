// The terrain's per-frame work: culling the quadtree against the camera's
// frustum into the visible list, choosing each visible patch's level of
// detail, and the level settings the choice reads.
#include <cmath>
#include <cstdio>
#include "base/log.h"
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

// Everything below node i is inside the frustum: its leaves are added
// untested, in the same far-to-near order.
void AddInsideNode(Terrain& terrain, uint32_t i) {
    const QuadTree& tree = terrain.quadTree;
    if (i >= tree.firstLeaf) {
        terrain.AddVisiblePatch(&terrain.patches[i - tree.firstLeaf]);
        return;
    }
    uint32_t children[4];
    ChildrenFarToNear(tree.nodes[i], i, terrain.camera->Position(), children);
    for (uint32_t child : children) AddInsideNode(terrain, child);
}

// Squared distance from the camera to the patch's lowest corner (not its
// centre), which both level rules measure.
float CornerDistance2(const Terrain& terrain, const TerrainPatch& patch) {
    const int half = terrain.samplesPerSide >> 1;
    const Vector3 corner{float(patch.originX - half), float(patch.originY), float(patch.originZ - half)};
    const Vector3 toCorner = corner - terrain.camera->Position();
    return Dot(toCorner, toCorner);
}

}  // namespace

void Terrain::CullNode(uint32_t i) {
    if (!ready || !HasMap()) return;
    if (i == 0 && levelsUnsettled) SettleLevels();
    const QuadTreeNode& node = quadTree.nodes[i];
    const Vector3 center{float(node.centerX), float(node.centerY), float(node.centerZ)};
    const int result = camera->TestSphere(center, float(node.radius));
    if (result == FrustumOutside) return;
    if (i >= quadTree.firstLeaf) {
        AddVisiblePatch(&patches[i - quadTree.firstLeaf]);
        return;
    }
    uint32_t children[4];
    ChildrenFarToNear(node, i, camera->Position(), children);
    for (uint32_t child : children) {
        if (result == FrustumInside)
            AddInsideNode(*this, child);
        else
            CullNode(child);
    }
}

void Terrain::AddVisiblePatch(TerrainPatch* patch) {
    patch->next = visibleList;
    visibleList = patch;
    SelectLod(patch);
}

void Terrain::SelectLod(TerrainPatch* patch) {
    if (!dynamicLod) {
        patch->lod = uint8_t(fixedLod);
        return;
    }
    const float d2 = CornerDistance2(*this, *patch);
    if (distanceLod) {
        if (distanceBands.step != lodStep || distanceBands.count != lodCount)
            MakeDistanceBands(distanceBands, lodStep, lodCount);
        patch->lod = uint8_t(DistanceLevel(distanceBands, d2));
        return;
    }
    patch->lod = uint8_t(ErrorRuleLevel(patch->lod, patch->errors.get(), lodCount, lodThreshold * std::sqrt(d2)));
}

void Terrain::SettleLevels() {
    // The fixed and distance rules choose a level outright; the error rule
    // steps one level per frame, which from level 0 would draw the whole
    // view at full detail for several frames. Settling waits for it.
    if (!dynamicLod || distanceLod) return;
    levelsUnsettled = false;
    for (TerrainPatch& patch : patches) {
        const float allowed = lodThreshold * std::sqrt(CornerDistance2(*this, patch));
        patch.lod = uint8_t(ErrorRuleSettledLevel(patch.lod, patch.errors.get(), lodCount, allowed));
    }
}

void Terrain::SetLod(int level) {
    if (!ready) return;
    // Without a map there are no levels: every level is out of range and 0 is stored.
    if (level >= lodCount) {
        Console::Printf(50, "Invalid LoD (max %d)\n", lodCount - 1);
        level = lodCount - 1;
    }
    if (level < 0) level = 0;
    fixedLod = level;
    Console::Printf(50, "LoD set to %d\n", level);
}

void Terrain::SetThreshold(float value) {
    if (value >= 0)
        lodThreshold = value;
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
