// Contents: the land surface set-up every kind of land draws with; the
// resident map's patch drawing and quadtree debug views (ResidentLand);
// streamed land's node drawing and boxes (StreamedLand); the terrain pass
// (Terrain::Render); the ground marker.
#include "terrain/render.h"

#include <GL/glew.h>
#include <algorithm>
#include <cassert>
#include "formats/scene.h"
#include "resources/material_manager.h"
#include "terrain/index_lists.h"
#include "terrain/land_program.h"
#include "terrain/node_mesh.h"
#include "terrain/resident_land.h"
#include "terrain/sky_water.h"
#include "terrain/streamed_land.h"
#include "terrain/terrain.h"
#include "terrain/vertex_buffer.h"

using MaterialManager::Capability;

namespace {

// How this frame's patches are drawn.
struct PatchPass {
    GLenum mode;        // GL_TRIANGLES, or GL_LINES for the line wireframe
    GLenum heightType;  // component type of the height stream
    int heightBytes;    // bytes per height
    GLuint lastIndex;   // highest vertex number of a patch
};

// How land is drawn this frame.
struct LandSurface {
    bool wireframe;
    bool asLines;   // the wireframe as line primitives, not polygon outlines
    bool streamed;  // streamed land's surfaces, not the resident map's textures
};

// Calls draw(range) for the ranges a patch is drawn with: its level list
// for the border mask, then one stitching list per flagged side.
template <typename Draw>
void ForEachRange(const ResidentMap& map, const TerrainPatch& patch, Draw draw) {
    assert(patch.lod < map.lodCount);
    const int mask = PatchBorderMask(patch);
    const LodTable& table = map.lodTable[patch.lod];
    draw(table.lists[mask]);
    for (int side = 0; side < 4; ++side) {
        if (!(mask & (1 << side))) continue;
        draw(table.sides[side][patch.neighbours[side]->lod - patch.lod - 1]);
    }
}

// Patch by patch: its origin, its heights and one draw per range. Returns
// the number of indices drawn.
int DrawPatch(const ResidentMap& map, const PatchPass& pass, const TerrainPatch& patch) {
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, kMapOriginSlot, patch.originX, patch.originY, patch.originZ, 0);
    glVertexAttribPointerARB(1, 1, pass.heightType, GL_FALSE, 0, patch.chunk->Address(patch.chunkOffset));
    int n = 0;
    ForEachRange(map, patch, [&](const IndexRange& range) {
        if (range.count == 0) return;
        glDrawRangeElements(pass.mode, 0, pass.lastIndex, range.count, GL_UNSIGNED_SHORT,
                            map.indexBuffer->Address(range.offset));
        n += range.count;
    });
    return n;
}

// Batched: the grid and height streams cover the whole chunk, whose origin
// is the program's origin, and a patch is its ranges shifted to its own
// vertices. Returns the number of indices added.
int AddToBatch(ResidentMap& map, const PatchPass& pass, const TerrainPatch& patch) {
    RangeBatch& batch = map.batch;
    const GLint firstVertex = patch.chunkOffset / pass.heightBytes;
    int n = 0;
    ForEachRange(map, patch, [&](const IndexRange& range) {
        if (range.count == 0) return;
        batch.counts.push_back(range.count);
        batch.offsets.push_back(map.indexBuffer->Address(range.offset));
        batch.baseVertices.push_back(firstVertex);
        n += range.count;
    });
    return n;
}

void DrawBatch(RangeBatch& batch, const PatchPass& pass) {
    if (batch.counts.empty()) return;
    glMultiDrawElementsBaseVertex(pass.mode, batch.counts.data(), GL_UNSIGNED_SHORT, batch.offsets.data(),
                                  GLsizei(batch.counts.size()), batch.baseVertices.data());
    batch.counts.clear();
    batch.offsets.clear();
    batch.baseVertices.clear();
}

void StartChunk(const ResidentMap& map, const PatchPass& pass, const TerrainPatch& patch) {
    patch.chunk->Bind();
    glVertexAttribPointerARB(1, 1, pass.heightType, GL_FALSE, 0, patch.chunk->Address(0));
    const int x = patch.originX - patch.originX % map.chunkSide;
    const int z = patch.originZ - patch.originZ % map.chunkSide;
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, kMapOriginSlot, float(x), 0, float(z), 0);
}

// Wireframe: plain lines in the current colour, no fragment program and no
// texture (the sky's cube map is not on yet: the sky comes after the land).
void SetUpWireframe(bool asLines, PatchPass& pass) {
    if (asLines) {
        pass.mode = GL_LINES;
    } else {
        MaterialManager::SetPolygonMode(GL_LINE);
        MaterialManager::Disable(Capability::CullFace);
    }
    MaterialManager::DisableTexture2D();
    SetColor(1, 1, 1, 1);
}

void SetUpShading(const TerrainLook& look) {
    MaterialManager::BindFragmentProgram(look.terrainFragmentProgram);
    MaterialManager::BindTexture(look.detailMap, 2);
    MaterialManager::BindTexture(look.blendMap, 1);
    MaterialManager::BindTexture(look.baseMap, 0);
}

// The surface every source of land is drawn with, shaded or as a
// wireframe, under the horizon's fog.
void SetUpLandSurface(const TerrainLook& look, const LandSurface& surface, PatchPass& pass) {
    if (surface.wireframe) {
        SetUpWireframe(surface.asLines, pass);
    } else if (surface.streamed) {
        MaterialManager::BindFragmentProgram(look.landFragmentProgram);
    } else {
        SetUpShading(look);
    }
    glFogfv(GL_FOG_COLOR, kHorizonColor);
}

// Hands back what a wireframe of polygon outlines changed; a wireframe of
// lines leaves polygon mode and culling as it found them.
void EndLandSurface(const LandSurface& surface) {
    if (surface.asLines) return;
    MaterialManager::SetPolygonMode(GL_FILL);
    MaterialManager::Enable(Capability::CullFace);
}

// Empties the visible list, drawing every patch on it; returns indices drawn.
// The list visits the chunks one after the other (a chunk is a quadtree
// node), so each chunk is bound and pointed at once.
int DrawVisiblePatches(ResidentMap& map, const TerrainLook& look, const LandSurface& surface, float farDistance,
                       bool patchByPatch) {
    const int mapSize = map.MapSize();
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, kMapScaleSlot, 1.0f / mapSize, 8.0f / map.patchSize,
                                 kFogAtFarPlane / (farDistance * farDistance), 1.0f);
    glTranslatef(-mapSize * 0.5f, 0.0f, -mapSize * 0.5f);

    const GLuint side = map.patchSize + 1;
    const bool compact = map.compactLayout;
    PatchPass pass{GL_TRIANGLES, GLenum(compact ? GL_UNSIGNED_BYTE : GL_FLOAT), compact ? 1 : 4, side * side - 1};
    map.gridBuffer->Bind();
    glVertexAttribPointerARB(0, 2, compact ? GL_UNSIGNED_SHORT : GL_FLOAT, GL_FALSE, 0, map.gridBuffer->Address(0));
    map.indexBuffer->Bind();
    SetUpLandSurface(look, surface, pass);

    const bool batched = !patchByPatch && glMultiDrawElementsBaseVertex != nullptr;
    const VertexBuffer* chunk = nullptr;
    int n = 0;
    for (; map.visibleList; map.visibleList = map.visibleList->next) {
        const TerrainPatch& patch = *map.visibleList;
        if (batched && patch.chunk != chunk) {
            DrawBatch(map.batch, pass);
            StartChunk(map, pass, patch);
        } else if (patch.chunk != chunk) {
            patch.chunk->Bind();
        }
        chunk = patch.chunk;
        n += batched ? AddToBatch(map, pass, patch) : DrawPatch(map, pass, patch);
    }
    if (batched) DrawBatch(map.batch, pass);
    VertexBuffer::ReleaseTargets();
    return n;
}

// The model-view matrix as the shell loaded it. It is read back, not
// rebuilt from the frustum: the external view draws the main camera's
// frame from another camera. No render-state cache keeps matrices.
void ReadLoadedView(float (&view)[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, view); }

// The view's rotation alone: streamed land is placed relative to the
// camera in double precision, so no large coordinate reaches the floats.
void LoadViewRotation() {
    float view[16];
    ReadLoadedView(view);
    view[12] = view[13] = view[14] = 0;
    glLoadMatrixf(view);
}

void PointAtNode(GLuint buffer) {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    glVertexAttribPointerARB(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);  // its own and its parent's height
}

// On the globe: its own and its parent's position, from one interleaved stream.
void PointAtGlobeNode(GLuint buffer) {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    const GLsizei stride = sizeof(GlobeNodeVertex);
    glVertexAttribPointerARB(1, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribPointerARB(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
}

// The slots kLandOriginSlot to kLandTexelSlot in one call.
void LoadNodeSlots(const float (&slots)[4][4]) {
    static_assert(kLandStepSlot == kLandOriginSlot + 1 && kLandBlendSlot == kLandOriginSlot + 2 &&
                      kLandTexelSlot == kLandOriginSlot + 3 && int(kGlobeCentreSlot) == int(kLandOriginSlot),
                  "a node's slots follow one another");
    if (GLEW_EXT_gpu_program_parameters) {
        glProgramLocalParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, kLandOriginSlot, 4, slots[0]);
        return;
    }
    for (int i = 0; i < 4; ++i) glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, kLandOriginSlot + i, slots[i]);
}

// kLandBlendSlot and kLandTexelSlot, the same in both programs.
void SetBlendAndTexels(const DrawnNode& drawn, const LoadedNode& node, float (&slots)[4][4]) {
    const float length = std::max(drawn.morphEnd - drawn.morphStart, 1e-3f);
    // Texel i at i / (side - 1) of the span: its centre, half a texel in.
    const float texels = float(node.textureSide);
    const float blend[4] = {1.0f / length, -drawn.morphStart / length, node.arrival, 0};
    const float texel[4] = {(texels - 1) / (kNodeQuads * texels), 0.5f / texels, 0, 0};
    std::copy_n(blend, 4, slots[2]);
    std::copy_n(texel, 4, slots[3]);
}

// A node's slots of data/land.vsh, kLandOriginSlot to kLandTexelSlot.
void SetNodeParameters(const LandLayout& layout, const DrawnNode& drawn, const LoadedNode& node, const Vector3& eye) {
    const NodeKey& key = drawn.key;
    const double side = layout.NodeSamples(key.level), step = double(1 << key.level);
    const double x = layout.WorldX(key.x * side) - double(eye.x);
    const double z = layout.WorldZ(key.z * side) - double(eye.z);
    // The skirt hangs a sample step below the node's lowest point.
    const double skirt = node.bounds.lowest - step * std::min(layout.spacingX, layout.spacingZ) - double(eye.y);
    float slots[4][4] = {
        {float(x), -eye.y, float(z), 0},
        {float(step * layout.spacingX), float(-step * layout.spacingZ), float(skirt), 0},
    };
    SetBlendAndTexels(drawn, node, slots);
    LoadNodeSlots(slots);
}

// A node's slots of data/land_globe.vsh: its centre relative to the camera
// in double precision, then the float the program adds to.
void SetGlobeNodeParameters(const EarthFrame& frame, const DrawnNode& drawn, const LoadedNode& node,
                            const Vector3& eye) {
    const Vec3d centre = ToFrame(frame, node.bounds.centre);
    float slots[4][4] = {
        {float(centre.x - eye.x), float(centre.y - eye.y), float(centre.z - eye.z), 0},
    };
    SetBlendAndTexels(drawn, node, slots);
    LoadNodeSlots(slots);
}

// The rotation from ECEF into the frame, once a frame.
void SetFrameRotation(const EarthFrame& frame) {
    int slot = kGlobeRotationSlot;
    for (const Vec3d& axis : {frame.east, frame.up, frame.north})
        glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, slot++, float(axis.x), float(axis.y), float(axis.z), 0);
}

void DrawNodeBillboards(const QuadTree& tree, const float* view, GLuint sphereTexture) {
    MaterialManager::Enable(Capability::AlphaTest);
    glAlphaFunc(GL_GREATER, 0.5f);
    MaterialManager::BindTexture(sphereTexture, 0);
    for (uint32_t i = 0; i < tree.nodeCount; ++i) {
        const QuadTreeNode& node = tree.nodes[i];
        const float f = float(QuadTreeNodeLevel(i)) / float(tree.levels);
        SetColor(f, f * 0.5f, 1 - f, 1);
        // The view's rotation undone, placed at the node: the square faces
        // the viewer.
        const float facing[16] = {view[0],
                                  view[4],
                                  view[8],
                                  0,
                                  view[1],
                                  view[5],
                                  view[9],
                                  0,
                                  view[2],
                                  view[6],
                                  view[10],
                                  0,
                                  float(node.centerX),
                                  float(node.centerY),
                                  float(node.centerZ),
                                  1};
        const int r = node.radius;
        glPushMatrix();
        glMultMatrixf(facing);
        glBegin(GL_QUADS);
        glTexCoord2i(0, 1);
        glVertex3i(-r, r, 0);
        glTexCoord2i(0, 0);
        glVertex3i(-r, -r, 0);
        glTexCoord2i(1, 0);
        glVertex3i(r, -r, 0);
        glTexCoord2i(1, 1);
        glVertex3i(r, r, 0);
        glEnd();
        glPopMatrix();
    }
    MaterialManager::Disable(Capability::AlphaTest);
    SetColor(1, 1, 1, 1);
}

// The outline of a box, in the current colour: the same ten-point strip and
// three edges for every box.
void DrawBoxOutline(Vector3 lo, Vector3 hi) {
    glBegin(GL_LINE_STRIP);
    glVertex3f(lo.x, lo.y, lo.z);
    glVertex3f(lo.x, lo.y, hi.z);
    glVertex3f(lo.x, hi.y, hi.z);
    glVertex3f(lo.x, hi.y, lo.z);
    glVertex3f(hi.x, hi.y, lo.z);
    glVertex3f(hi.x, hi.y, hi.z);
    glVertex3f(hi.x, lo.y, hi.z);
    glVertex3f(hi.x, lo.y, lo.z);
    glVertex3f(lo.x, lo.y, lo.z);
    glVertex3f(lo.x, hi.y, lo.z);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(hi.x, hi.y, lo.z);
    glVertex3f(hi.x, lo.y, lo.z);
    glVertex3f(hi.x, lo.y, hi.z);
    glVertex3f(lo.x, lo.y, hi.z);
    glVertex3f(lo.x, hi.y, hi.z);
    glVertex3f(hi.x, hi.y, hi.z);
    glEnd();
}

void DrawNodeBoxes(const QuadTree& tree) {
    MaterialManager::DisableTexture2D();
    MaterialManager::Disable(Capability::AlphaTest);
    for (uint32_t i = 0; i < tree.nodeCount; ++i) {
        const QuadTreeNode& node = tree.nodes[i];
        const float f = float(QuadTreeNodeLevel(i)) / float(tree.levels);
        SetColor(f, f * 0.5f, 1 - f, 0.33f);
        const float x = float(node.centerX), y = float(node.centerY), z = float(node.centerZ);
        const float s = float(node.halfSize), h = float(node.halfHeight);
        DrawBoxOutline({x - s, y - h, z - s}, {x + s, y + h, z + s});
    }
    SetColor(1, 1, 1, 1);
}

Vector3 Normalize(Vector3 v) { return v * (1.0f / Length(v)); }

// The node billboards and boxes of a quadtree, over every node; returns the
// billboards' triangles.
int DrawQuadTree(const QuadTree& tree, GLuint sphereTexture, const TerrainDebugView& debug) {
    float view[16];
    ReadLoadedView(view);
    int triangles = 0;
    if (debug.quadtree) {
        DrawNodeBillboards(tree, view, sphereTexture);
        triangles += 2 * int(tree.nodeCount);
    }
    if (debug.boundingBoxes) DrawNodeBoxes(tree);
    return triangles;
}

}  // namespace

int ResidentLand::Draw(const TerrainLook& look, const ViewFrustum& view, const TerrainControls& controls,
                       bool wireframe) {
    MaterialManager::BindVertexProgram(look.terrainVertexProgram);
    const LandSurface surface{wireframe, wireframeAsLines_, false};
    const int n = DrawVisiblePatches(map_, look, surface, view.farDistance, controls.drawPatchByPatch);
    EndLandSurface(surface);
    return n;
}

int ResidentLand::DrawDebugViews(const TerrainLook& look, const TerrainDebugView& debug) const {
    if (!debug.boundingBoxes && !debug.quadtree) return 0;
    return 3 * DrawQuadTree(map_.quadTree, look.sphereTexture, debug);
}

int StreamedLand::Draw(const TerrainLook& look, const ViewFrustum& view, const TerrainControls&, bool wireframe) {
    glPushMatrix();
    LoadViewRotation();
    const EarthFrame* earth = Earth();
    MaterialManager::BindVertexProgram(earth ? look.landGlobeVertexProgram : look.landVertexProgram);
    PatchPass pass{GL_TRIANGLES, GL_FLOAT, 4, 0};
    const LandSurface surface{wireframe, false, true};
    SetUpLandSurface(look, surface, pass);
    const float far = std::max(view.farDistance, 1.0f);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, kLandFogSlot, kFogAtFarPlane * kLog2E / (far * far), 0, 0, 1);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, kLandWireColourSlot, 1, 1, 1, 1);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, gridBuffer_);
    glVertexAttribPointerARB(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer_);
    if (earth) {
        SetFrameRotation(*earth);
        glEnableVertexAttribArrayARB(2);
    }
    const Vector3 eye = view.Position();
    int n = 0;
    for (const DrawnNode& drawn : selection_.drawn) {
        const LoadedNode& node = nodes_.At(drawn.key);
        if (earth) {
            PointAtGlobeNode(node.buffer);
            SetGlobeNodeParameters(*earth, drawn, node, eye);
        } else {
            PointAtNode(node.buffer);
            SetNodeParameters(source_.layout, drawn, node, eye);
        }
        if (!wireframe) MaterialManager::BindTexture(node.texture, 0);
        glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_SHORT, nullptr);
        n += indexCount_;
    }
    if (earth) glDisableVertexAttribArrayARB(2);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    MaterialManager::DisableTexture2D();
    glPopMatrix();
    EndLandSurface(surface);
    return n;
}

int StreamedLand::DrawDebugViews(const TerrainLook&, const TerrainDebugView& debug) const {
    if (!debug.boundingBoxes) return 0;
    MaterialManager::DisableTexture2D();
    const LandLayout& layout = source_.layout;
    for (const DrawnNode& drawn : selection_.drawn) {
        const NodeBounds& bounds = nodes_.At(drawn.key).bounds;
        const float f = float(drawn.key.level) / float(layout.levels);
        SetColor(f, f * 0.5f, 1 - f, 0.33f);
        if (const EarthFrame* earth = Earth()) {
            // On the globe, the box around the node's sphere.
            const Vec3d c = ToFrame(*earth, bounds.centre);
            const Vector3 centre{float(c.x), float(c.y), float(c.z)}, half{bounds.radius, bounds.radius, bounds.radius};
            DrawBoxOutline(centre - half, centre + half);
            continue;
        }
        const NodeBox box = BoxOf(layout, drawn.key, bounds);
        DrawBoxOutline({float(box.west), box.lowest, float(box.south)},
                       {float(box.east), box.highest, float(box.north)});
    }
    SetColor(1, 1, 1, 1);
    return 0;  // lines, no triangles
}

int Terrain::Render(const ViewFrustum& view, const TerrainDebugView& debug) {
    if (!land_) return 0;
    int n = 0;  // indices, three per triangle
    const GlobeView globe = GlobeViewOf(land_->Earth(), view);
    const HazeByHeight haze(globe);

    glPushMatrix();
    MaterialManager::Enable(Capability::VertexProgram);
    glEnableVertexAttribArrayARB(0);
    glEnableVertexAttribArrayARB(1);
    n += land_->Draw(look_, view, controls_, debug.wireframe);
    glPopMatrix();
    glDisableVertexAttribArrayARB(0);
    glDisableVertexAttribArrayARB(1);

    // The sky after the land: only the pixels it leaves are shaded twice
    // (sky, then water) instead of every pixel.
    MaterialManager::DisableFragmentProgram();
    MaterialManager::Disable(Capability::VertexProgram);
    n += DrawSurroundings(look_, view, globe, land_->Water(view), controls_.drawWater, globeMeshes_);

    n += land_->DrawDebugViews(look_, debug);
    MaterialManager::DisableTexture2D();
    DrawGroundMarker(*this);
    return n / 3;
}

Matrix4 GroundMarkerMatrix(const Terrain& terrain) {
    // Slope samples at the box's half length and half width around (30, 270).
    const Vector3 forward = Normalize({0, terrain.HeightAt(30, 271.96f, 0) - terrain.HeightAt(30, 268.04f, 0), 3.92f});
    const Vector3 side = Normalize({1.68f, terrain.HeightAt(30.84f, 270, 0) - terrain.HeightAt(29.16f, 270, 0), 0});
    const Vector3 up = Cross(forward, side);
    const float h = terrain.HeightAt(30, 270, 0);
    return {{side.x, side.y, side.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y, forward.z, 0, 30, h, 270, 1}};
}

void DrawGroundMarker(const Terrain& terrain) {
    const Matrix4 placement = GroundMarkerMatrix(terrain);
    glPushMatrix();
    glMultMatrixf(placement.m);
    glBegin(GL_QUAD_STRIP);
    glVertex3f(-0.84f, 1.36f, -1.96f);
    glVertex3f(-0.84f, 0.2f, -1.96f);
    glVertex3f(0.84f, 1.36f, -1.96f);
    glVertex3f(0.84f, 0.2f, -1.96f);
    glVertex3f(0.84f, 1.36f, 1.96f);
    glVertex3f(0.84f, 0.2f, 1.96f);
    glVertex3f(-0.84f, 1.36f, 1.96f);
    glVertex3f(-0.84f, 0.2f, 1.96f);
    glVertex3f(-0.84f, 1.36f, -1.96f);
    glVertex3f(-0.84f, 0.2f, -1.96f);
    glEnd();
    glBegin(GL_QUADS);
    glVertex3f(0.84f, 1.36f, 1.96f);
    glVertex3f(-0.84f, 1.36f, 1.96f);
    glVertex3f(-0.84f, 1.36f, -1.96f);
    glVertex3f(0.84f, 1.36f, -1.96f);
    glEnd();
    glPopMatrix();
}
