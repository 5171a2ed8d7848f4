#include "terrain/sky_water.h"

#include <GL/glew.h>
#include <algorithm>
#include "resources/material_manager.h"

using MaterialManager::Capability;

void DrawSky(const TerrainLook& look, const ViewFrustum& view, float brightness) {
    MaterialManager::Enable(Capability::CubeMap);
    // Every sky fragment lies at the far end of the depth range, where the
    // cleared depth is: it passes only where no land was drawn, and leaves
    // the depth buffer as the land left it.
    MaterialManager::SetDepthRange(1, 1);
    MaterialManager::SetDepthFunction(GL_LEQUAL);
    MaterialManager::SetDepthWrites(false);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, look.skyCubeMap);
    // The sky is the background: whatever colour the overlay left current
    // must not tint it; only the climb into space darkens it.
    SetColor(brightness, brightness, brightness, 1);

    // With the camera's own view loaded, view x world is the identity: the
    // quad is given in eye space, and the texture matrix turns eye-space
    // directions into world-space lookup directions. The matrix carries only
    // the camera's rotation and the coordinates have w = 1: Mesa divides
    // cube-map coordinates by q, so w = 0 (which would also keep the position
    // out) sends the lookup to infinity.
    glPushMatrix();
    glMultMatrixf(view.world.m);
    Matrix4 rotation = view.world;
    rotation.m[12] = rotation.m[13] = rotation.m[14] = 0;
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(rotation.m);

    const float d = (view.nearDistance + view.farDistance) * 0.5f;
    const float x = view.tanH * d, y = d * view.tanV;
    glBegin(GL_QUADS);
    glTexCoord4f(-x, y, d, 1);
    glVertex3f(-x, y, d);
    glTexCoord4f(-x, -y, d, 1);
    glVertex3f(-x, -y, d);
    glTexCoord4f(x, -y, d, 1);
    glVertex3f(x, -y, d);
    glTexCoord4f(x, y, d, 1);
    glVertex3f(x, y, d);
    glEnd();

    MaterialManager::SetDepthWrites(true);
    MaterialManager::SetDepthFunction(GL_LESS);
    MaterialManager::SetDepthRange(0, 1);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

WaterPlane WaterAround(const ViewFrustum& view) {
    const Vector3 eye = view.Position();
    return {eye.x, eye.z, view.farDistance, true};
}

namespace {

// The water programs and blending, the eye at `camera` in the coordinates
// the vertices come in.
void StartWater(const TerrainLook& look, Vector3 camera) {
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    MaterialManager::BindTexture(look.normalMap, 1);
    MaterialManager::BindFragmentProgram(look.waterFragmentProgram);
    MaterialManager::BindVertexProgram(look.waterVertexProgram);

    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, camera.x, camera.y, camera.z, 1);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, camera.x, camera.y, camera.z, 1);
}

void OffsetOverSeaFloor(bool onSeaFloor) {
    if (!onSeaFloor) return;
    MaterialManager::Enable(Capability::PolygonOffsetFill);
    glPolygonOffset(-kWaterDepthSlopes, -kWaterDepthSteps);
}

void FinishWater(bool onSeaFloor) {
    if (onSeaFloor) MaterialManager::Disable(Capability::PolygonOffsetFill);
    MaterialManager::Enable(Capability::CullFace);
    MaterialManager::DisableBlend();
}

}  // namespace

void DrawWater(const TerrainLook& look, Vector3 eye, const WaterPlane& plane) {
    StartWater(look, eye);
    // Seen from below as well as from above.
    MaterialManager::Disable(Capability::CullFace);
    OffsetOverSeaFloor(plane.onSeaFloor);
    const float x0 = plane.centerX - plane.reach, x1 = plane.centerX + plane.reach;
    const float z0 = plane.centerZ - plane.reach, z1 = plane.centerZ + plane.reach;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(x0, kWaterLevel, z0);
    glTexCoord2f(1, 0);
    glVertex3f(x1, kWaterLevel, z0);
    glTexCoord2f(1, 1);
    glVertex3f(x1, kWaterLevel, z1);
    glTexCoord2f(0, 1);
    glVertex3f(x0, kWaterLevel, z1);
    glEnd();
    FinishWater(plane.onSeaFloor);
}

GlobeView GlobeViewOf(const EarthFrame* frame, const ViewFrustum& view) {
    GlobeView globe;
    if (!frame) return globe;
    const Vector3 eye = view.Position();
    globe.frame = frame;
    globe.eye = FromFrame(*frame, {eye.x, eye.y, eye.z});
    globe.height = GeodeticOf(globe.eye).height;
    globe.air = AirAtHeight(globe.height);
    return globe;
}

HazeByHeight::HazeByHeight(const GlobeView& globe) : thinned_(globe.frame && globe.air.haze != 1) {
    if (!thinned_) return;
    glGetFloatv(GL_FOG_DENSITY, &density_);
    glFogf(GL_FOG_DENSITY, density_ * globe.air.haze);
}

HazeByHeight::~HazeByHeight() {
    if (thinned_) glFogf(GL_FOG_DENSITY, density_);
}

namespace {

using GlobeVertex = GlobeMeshes::Vertex;

// The limb's glow: whiter at the ground, bluer outward.
constexpr float kLimbInner[3] = {0.80f, 0.90f, 1.0f}, kLimbOuter[3] = {0.35f, 0.60f, 1.0f};

// Triangles of vertices given relative to the eye, drawn from the eye's
// place in the loaded view: that translation is their only large number,
// and the same for all. The vertices' data go to `dataArray`, texture
// coordinates or colours.
void DrawFromEye(const ViewFrustum& view, const std::vector<GlobeVertex>& vertices,
                 const std::vector<uint32_t>& indices, GLenum dataArray) {
    const Vector3 eye = view.Position();
    glPushMatrix();
    glTranslatef(eye.x, eye.y, eye.z);
    glVertexPointer(3, GL_FLOAT, sizeof(GlobeVertex), vertices[0].position);
    if (dataArray == GL_COLOR_ARRAY)
        glColorPointer(4, GL_FLOAT, sizeof(GlobeVertex), vertices[0].data);
    else
        glTexCoordPointer(4, GL_FLOAT, sizeof(GlobeVertex), vertices[0].data);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(dataArray);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    glDisableClientState(dataArray);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

// The sea's vertices: ripples as the plane around the camera has them
// (a square twice the far distance across), and the slope that tilts the
// water's normal to the ellipsoid's.
void MakeSeaVertices(const GlobeView& globe, float farDistance, GlobeMeshes& meshes) {
    SeaPoints(globe.eye, farDistance, meshes.points);
    const float across = 0.5f / std::max(farDistance, 1.0f);
    meshes.sea.resize(meshes.points.size());
    for (size_t i = 0; i < meshes.points.size(); ++i) {
        const Vec3d p = meshes.points[i];
        const Vector3 position = SeenFromEye(*globe.frame, globe.eye, p);
        const Vec3d up = DirectionToFrame(*globe.frame, EllipsoidNormal(p));
        // The eye sees no sea a quarter turn round the Earth from the frame's anchor.
        const double over = 1 / std::max(up.y, 1e-3);
        meshes.sea[i] = {
            {position.x, position.y, position.z},
            {position.x * across + 0.5f, position.z * across + 0.5f, float(up.x * over), float(1 + up.z * over)}};
    }
    if (meshes.seaIndices.empty()) RingIndices(kSeaRings, kSeaSegments, true, meshes.seaIndices);
}

// The sea on the ellipsoid, always over a sea floor; from under it, its
// underside faces the eye. Returns the indices drawn.
int DrawSea(const TerrainLook& look, const ViewFrustum& view, const GlobeView& globe, GlobeMeshes& meshes) {
    MakeSeaVertices(globe, view.farDistance, meshes);
    StartWater(look, {0, 0, 0});
    OffsetOverSeaFloor(true);
    const bool fromBelow = globe.height < 0;
    if (fromBelow) glCullFace(GL_FRONT);
    DrawFromEye(view, meshes.sea, meshes.seaIndices, GL_TEXTURE_COORD_ARRAY);
    if (fromBelow) glCullFace(GL_BACK);
    FinishWater(true);
    return int(meshes.seaIndices.size());
}

void MakeLimbVertices(const GlobeView& globe, GlobeMeshes& meshes) {
    LimbPoints(globe.eye, meshes.points);
    meshes.limb.resize(meshes.points.size());
    for (size_t i = 0; i < meshes.points.size(); ++i) {
        const int shell = int(i) / kLimbSegments;
        const float out = float(shell) / (kLimbShellCount - 1);
        const Vector3 position = SeenFromEye(*globe.frame, globe.eye, meshes.points[i]);
        GlobeVertex& v = meshes.limb[i];
        v = {{position.x, position.y, position.z}, {}};
        for (int c = 0; c < 3; ++c) v.data[c] = kLimbInner[c] + (kLimbOuter[c] - kLimbInner[c]) * out;
        v.data[3] = kLimbShells[shell].alpha * globe.air.limb;
    }
    if (meshes.limbIndices.empty()) RingIndices(kLimbShellCount, kLimbSegments, false, meshes.limbIndices);
}

// The limb's glow added over the dark sky, behind whatever land stands in
// front of it. Returns the indices drawn.
int DrawLimb(const ViewFrustum& view, const GlobeView& globe, GlobeMeshes& meshes) {
    MakeLimbVertices(globe, meshes);
    if (meshes.limb.empty()) return 0;
    MaterialManager::DisableTexture2D();
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_SRC_ALPHA, GL_ONE);
    MaterialManager::SetDepthWrites(false);
    MaterialManager::Disable(Capability::CullFace);
    DrawFromEye(view, meshes.limb, meshes.limbIndices, GL_COLOR_ARRAY);
    MaterialManager::Enable(Capability::CullFace);
    MaterialManager::SetDepthWrites(true);
    MaterialManager::DisableBlend();
    return int(meshes.limbIndices.size());
}

}  // namespace

int DrawSurroundings(const TerrainLook& look, const ViewFrustum& view, const GlobeView& globe, const WaterPlane& water,
                     bool drawWater, GlobeMeshes& meshes) {
    DrawSky(look, view, globe.air.skyBrightness);
    int n = 6;
    if (drawWater) {
        MaterialManager::Enable(Capability::VertexProgram);
        if (globe.frame) {
            n += DrawSea(look, view, globe, meshes);
        } else {
            DrawWater(look, view.Position(), water);
            n += 6;
        }
        MaterialManager::DisableFragmentProgram();
        MaterialManager::Disable(Capability::VertexProgram);
    }
    MaterialManager::Disable(Capability::CubeMap);
    if (globe.frame && globe.air.limb > 0) n += DrawLimb(view, globe, meshes);
    return n;
}
