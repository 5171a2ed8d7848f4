// The terrain's per-frame work: culling the quadtree against the camera's
// frustum into the visible list, choosing each visible patch's level of
// detail, and the level settings the choice reads.
#include <cmath>
#include <cstdio>
#include "console/console.h"
#include "terrain/terrain.h"

void Terrain::CullNode(uint32_t i) {
    if (!ready || !HasMap()) return;
    const QuadTreeNode& node = quadTree.nodes[i];
    Vector3 center{float(node.centerX), float(node.centerY), float(node.centerZ)};
    int result = camera->TestSphere(center, float(node.radius));
    uint32_t firstLeaf = quadTree.firstLeaf;
    if (i >= firstLeaf) {
        if (result != FrustumOutside) AddVisiblePatch(&patches[i - firstLeaf]);
        return;
    }
    if (result == FrustumInside) {
        // Everything below is inside: add the node's run of leaves untested.
        uint32_t j = i, count = 1;
        while (j < firstLeaf) {
            j = 4 * j + 1;
            count *= 4;
        }
        for (uint32_t k = 0; k < count; ++k) AddVisiblePatch(&patches[j - firstLeaf + k]);
    } else if (result == FrustumIntersect) {
        for (uint32_t child = 4 * i + 1; child <= 4 * i + 4; ++child) CullNode(child);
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
    int half = samplesPerSide >> 1;
    // The distance is measured to the patch's lowest corner, not its centre.
    Vector3 corner{float(patch->originX - half), float(patch->originY), float(patch->originZ - half)};
    Vector3 toCorner = corner - camera->Position();
    float d2 = Dot(toCorner, toCorner);
    if (distanceLod) {
        if (distanceBands.step != lodStep || distanceBands.count != lodCount)
            MakeDistanceBands(distanceBands, lodStep, lodCount);
        patch->lod = uint8_t(DistanceLevel(distanceBands, d2));
        return;
    }
    patch->lod = uint8_t(ErrorRuleLevel(patch->lod, patch->errors.get(), lodCount, lodThreshold * std::sqrt(d2)));
}

void Terrain::SetLod(int level) {
    if (!ready) return;
    // Without a map there is no range yet: the next build clamps the level.
    if (lodCount > 0 && level >= lodCount) {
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
