#include "terrain/sky_water.h"

#include <GL/glew.h>
#include "resources/material_manager.h"

using MaterialManager::Capability;

void DrawSky(const TerrainLook& look, const ViewFrustum& view) {
    MaterialManager::Enable(Capability::CubeMap);
    // Every sky fragment lies at the far end of the depth range, where the
    // cleared depth is: it passes only where no land was drawn, and leaves
    // the depth buffer as the land left it.
    MaterialManager::SetDepthRange(1, 1);
    MaterialManager::SetDepthFunction(GL_LEQUAL);
    MaterialManager::SetDepthWrites(false);
    glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, look.skyCubeMap);
    // The sky is the background: whatever colour the overlay left current
    // must not tint it.
    SetColor(1, 1, 1, 1);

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

void DrawWater(const TerrainLook& look, Vector3 eye, const WaterPlane& plane) {
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    MaterialManager::BindTexture(look.normalMap, 1);
    MaterialManager::BindFragmentProgram(look.waterFragmentProgram);
    MaterialManager::BindVertexProgram(look.waterVertexProgram);

    glProgramLocalParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, 0, eye.x, eye.y, eye.z, 1);
    glProgramLocalParameter4fARB(GL_VERTEX_PROGRAM_ARB, 0, eye.x, eye.y, eye.z, 1);

    // Seen from below as well as from above.
    MaterialManager::Disable(Capability::CullFace);
    if (plane.onSeaFloor) {
        MaterialManager::Enable(Capability::PolygonOffsetFill);
        glPolygonOffset(-kWaterDepthSlopes, -kWaterDepthSteps);
    }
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
    if (plane.onSeaFloor) MaterialManager::Disable(Capability::PolygonOffsetFill);
    MaterialManager::Enable(Capability::CullFace);
    MaterialManager::DisableBlend();
}
