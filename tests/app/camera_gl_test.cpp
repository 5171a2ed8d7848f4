/*
 * Checks Camera against a live OpenGL context from GlTest. The projection setters must load the
 * matrix the camera itself computes and leave model-view selected, ApplyView must load ViewMatrix,
 * and Rotate must compose exactly as glRotatef does. DrawFrustum must blend its faces over the
 * picture and leave polygon offset off and the current colour opaque white. Each test reads the
 * state back with glGet and compares it with the camera's own values.
 */
#include "app/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "resources/material_manager.h"
#include "tests/support/gl_fixture.h"

namespace {

using CameraGl = GlTest;

// glGetFloatv writes all 16 entries in OpenGL's column-major order, the layout the expectations
// compare entry by entry.
Matrix4 CurrentMatrix(GLenum which) {
    Matrix4 m;
    glGetFloatv(which, m.m);
    return m;
}

TEST_F(CameraGl, SetProjectionLoadsTheMatrixAndSelectsModelView) {
    Camera camera;
    camera.Init(0, 0, 0);
    // Starting from texture mode shows that SetProjection selects model-view itself rather than
    // finding it already selected.
    glMatrixMode(GL_TEXTURE);
    camera.SetProjection(1024, 768, 45, 0.5f, 5000);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    const Matrix4 loaded = CurrentMatrix(GL_PROJECTION_MATRIX), expected = camera.ProjectionMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(loaded.m[i], expected.m[i]) << i;

    camera.SetViewDistance(2, 300);
    // Entry 14 of a perspective matrix is 2·far·near/(near−far). With near 2 and far 300 that is
    // 1200/−298, about −4.03, so a pass shows SetViewDistance reloads the projection.
    EXPECT_EQ(CurrentMatrix(GL_PROJECTION_MATRIX).m[14], 2 * 300 * 2.0f / (2 - 300));
    EXPECT_EQ(camera.fieldOfView, 45.0f);
    camera.SetFieldOfView(90);
    // Entry 5 is 1/tan(fov/2); 90 degrees gives 1/tan(45°), about 1.
    EXPECT_FLOAT_EQ(CurrentMatrix(GL_PROJECTION_MATRIX).m[5], 1 / std::tan(90 * 3.141592f / 360));
    EXPECT_EQ(camera.farDistance, 300.0f);
    EXPECT_EQ(camera.screenWidth, 1024u);
}

TEST_F(CameraGl, ApplyViewLoadsTheInverseWorldMatrix) {
    Camera camera;
    camera.Init(4, 5, 6);
    camera.Rotate(30, 1, 2, 3, false);
    camera.ApplyView();
    const Matrix4 loaded = CurrentMatrix(GL_MODELVIEW_MATRIX), expected = camera.ViewMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(loaded.m[i], expected.m[i]) << i;
}

TEST_F(CameraGl, RotateMatchesTheRotationOfOpenGl) {
    const struct {
        float angle, x, y, z;
    } turns[] = {{90, 0, 1, 0}, {-50, 0, 1, 0}, {50, 1, 0, 0}, {17.5f, 1, 2, 3}, {-123, -0.3f, 0.2f, 5}};
    Camera camera;
    camera.Init(200, 400, -150);
    glMatrixMode(GL_MODELVIEW);
    for (const auto& t : turns) {
        glPushMatrix();
        // glRotatef multiplies the loaded world matrix on the right, so the expected matrix is the
        // world turned in the camera's own frame; push and pop keep the GL stack unchanged between
        // turns.
        glLoadMatrixf(camera.world.m);
        glRotatef(t.angle, t.x, t.y, t.z);
        const Matrix4 expected = CurrentMatrix(GL_MODELVIEW_MATRIX);
        glPopMatrix();
        camera.Rotate(t.angle, t.x, t.y, t.z, false);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera.world.m[i], expected.m[i], 1e-4f) << t.angle << " " << i;
    }
}

TEST_F(CameraGl, DrawFrustumFillsTheSidesAndTheFarFaceTranslucently) {
    ResetRenderStateCache();  // no depth test, no culling
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera viewer;
    viewer.Init(0, 0, 0);
    viewer.SetProjection(256, 256, 90, 0.5f, 100);
    viewer.ApplyView();

    Camera drawn;  // looks the same way from 10 units ahead, far face at z = 30
    drawn.Init(0, 0, 10);
    ASSERT_TRUE(drawn.ComputeProjection(256, 256, 45, 1, 20));
    drawn.DrawFrustum(0);

    // Above the centre one side face and the far face lie over each other.
    const Rgba covered = ReadPixel(128, 150);
    EXPECT_NEAR(covered.r, 77, 3);
    EXPECT_NEAR(covered.g, 153, 3);
    EXPECT_NEAR(covered.b, 191, 3);
    const Rgba outside = ReadPixel(20, 20);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);

    // State DrawFrustum must leave behind: polygon offset fill off and the current colour white
    // with full alpha, so the channels sum to 4.
    GLboolean offset = GL_TRUE;
    glGetBooleanv(GL_POLYGON_OFFSET_FILL, &offset);
    EXPECT_EQ(offset, GL_FALSE);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0] + color[1] + color[2] + color[3], 4.0f);

    glClear(GL_COLOR_BUFFER_BIT);
    drawn.DrawFrustum(5);  // a shorter frustum: its far face ends nearer the centre
    const Rgba beyondShortFace = ReadPixel(128, 155);
    // The pixel lies beyond the shorter frustum's far face, so nothing is drawn there and it stays
    // the black clear colour.
    EXPECT_EQ(beyondShortFace.r + beyondShortFace.g + beyondShortFace.b, 0);
}

}  // namespace
