// The resident map's choice each frame: the patches the view holds, in the
// visible list nearest first, and the level each one is drawn at. The view
// test and the level rules are the shared ones (base/view_frustum.h,
// terrain/lod.h).
#pragma once
#include "base/view_frustum.h"
#include "terrain/lod.h"
#include "terrain/resident_map.h"

// Prepends every patch whose bounding sphere the view does not exclude to
// the visible list and chooses its level. The first culling after a build
// first settles every patch where the error rule would come to rest.
void CullResidentMap(ResidentMap& map, const LodRules& rules, const ViewFrustum& view);

// One visible patch's level for this frame, by the rule in force, measured
// from the eye to the patch's lowest corner (not its centre).
void SelectLod(ResidentMap& map, const LodRules& rules, Vector3 eye, TerrainPatch& patch);
