/*
 * Tests that draw particle systems into the shared GL test window along the quad path and the
 * point-sprite path, and read back what reaches the frame. ParticleDrawTest resets the particle
 * table, moves into the data directory, sets an orthographic view from -1 to 1 and clears to grey
 * with alpha 0.5. The fixture's helpers build systems, DrawParticleSystems draws them and returns
 * a count, and LitRun, ReadPixel and ReadFrame read the result. DrawOneByOne sends the same
 * particles one immediate-mode call at a time, so the batched frame can be compared with it pixel
 * for pixel. The blend GL_DST_ALPHA, GL_ONE makes the frame's alpha, and so the draw order, show
 * in the result.
 */
#include <unistd.h>
#include <cmath>
#include <string>
#include <vector>
#include "resources/material_manager.h"
#include "resources/render_state.h"
#include "resources/shader_program.h"
#include "tests/particles/particle_fixture.h"
#include "tests/support/gl_fixture.h"

namespace {

constexpr int kSide = 256;  // the shared test window
// The centre pixel, 128, is where a particle at the origin lands.
constexpr int kCentre = kSide / 2;

// Finds the data folder next to the tests folder by cutting this source's own path at
// "tests/particles/".
std::string DataDirectory() {
    std::string path = __FILE__;
    return path.substr(0, path.rfind("tests/particles/")) + "data/";
}

std::string ParticleProgramPath() { return DataDirectory() + "Particle.vsh"; }

// A 2 by 2 texture of one colour, made without the material manager's cache
// of files; the unit table is left as the manager recorded it.
GLuint MakeTexture(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    const GLubyte texel[4] = {r, g, b, a};
    GLubyte pixels[16];
    // Sixteen bytes are four texels of four channels, each a copy of the one given colour.
    for (int i = 0; i < 16; ++i) pixels[i] = texel[i % 4];
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Linear filtering without mipmaps keeps the single-level texture complete; the default
    // minification filter would need mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rebinding what the manager recorded for unit 0 keeps the real binding equal to its cache.
    glBindTexture(GL_TEXTURE_2D, MaterialManager::GetState().unitTable[0]);
    return texture;
}

// Lit pixels of the centre row and centre column, brighter than the clear colour.
int LitRun(bool row) {
    // The row comes in one read; the column is read one pixel at a time.
    std::vector<Rgba> line(kSide);
    if (row)
        glReadPixels(0, kCentre, kSide, 1, GL_RGBA, GL_UNSIGNED_BYTE, line.data());
    else
        for (int y = 0; y < kSide; ++y) line[y] = ReadPixel(kCentre, y);
    int lit = 0;
    // The clear colour's red is 0.2 × 255 = 51, so 60 separates drawn pixels from the background.
    for (const Rgba& p : line) lit += p.r > 60;
    return lit;
}

void ExpectPixel(Rgba actual, double r, double g, double b, double a) {
    // A tolerance of 3 out of 255 absorbs rounding in blending and texture sampling.
    EXPECT_NEAR(actual.r, r * 255, 3);
    EXPECT_NEAR(actual.g, g * 255, 3);
    EXPECT_NEAR(actual.b, b * 255, 3);
    EXPECT_NEAR(actual.a, a * 255, 3);
}

// The whole window, row by row.
std::vector<Rgba> ReadFrame() {
    std::vector<Rgba> frame(kSide * kSide);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    return frame;
}

// Counts pixels that differ in any channel; both frames must have the same size.
int DifferingPixels(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a;
    return differing;
}

// The corners of a unit square around the particle, in order round its edge, one per quad vertex.
constexpr float kCornerOffsets[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

void SendQuad(const Particle& p) {
    // Each glVertex2f takes the current texture coordinate, colour and normal, so the particle's
    // size and position travel with every corner.
    glTexCoord2fv(&p.size);
    SetColor(p.color[0], p.color[1], p.color[2], p.color[3]);
    glNormal3fv(p.position);
    for (const auto& corner : kCornerOffsets) glVertex2f(corner[0], corner[1]);
}

void SendSprite(const Particle& p) {
    SetColor(p.color[0], p.color[1], p.color[2], p.color[3]);
    glVertex3fv(p.position);
}

// The systems' particles sent one call at a time, colour through SetColor,
// in the given order within each system, as each path is defined. Point
// parameters stay as the last sprite pass set them.
void DrawOneByOne(const std::vector<ParticleSystem*>& systems, bool sprites, bool reversed) {
    const auto capability =
        sprites ? MaterialManager::Capability::PointSprite : MaterialManager::Capability::VertexProgram;
    MaterialManager::Enable(capability);
    if (!sprites) MaterialManager::BindVertexProgram(ParticleVertexProgram());
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_DST_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    for (const ParticleSystem* s : systems) {
        MaterialManager::BindTexture(s->texture, 0);
        // The point size comes from each system's first particle, 200 pixels per unit of size.
        if (sprites) glPointSize(200 * s->particles[0].size);
        glBegin(sprites ? GL_POINTS : GL_QUADS);
        for (uint32_t k = 0; k < s->liveCount; ++k) {
            // Reversing the order within each system changes the frame, because each particle
            // raises the destination alpha that weights the next.
            const Particle& p = s->particles[reversed ? s->liveCount - 1 - k : k];
            sprites ? SendSprite(p) : SendQuad(p);
        }
        glEnd();
    }
    // Depth writes and the white current colour are put back, matching the state the batched draw
    // leaves.
    glDepthMask(GL_TRUE);
    MaterialManager::DisableBlend();
    MaterialManager::Disable(capability);
    SetColor(1, 1, 1, 1);
}

class ParticleDrawTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ResetParticleTable();
        // Creation loads "Particle.vsh" by its plain name, as the viewer does
        // from its run folder.
        static const bool inDataDirectory = chdir(DataDirectory().c_str()) == 0;
        ASSERT_TRUE(inDataDirectory);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // 2 units across 256 pixels: 128 pixels per unit.
        glOrtho(-1, 1, -1, 1, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        ResetRenderStateCache();  // no depth test
        // An alpha of 0.5 in the frame makes the first particle add only half its colour.
        glClearColor(0.2f, 0.2f, 0.2f, 0.5f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { ResetParticleTable(); }

    // An enabled system with one particle at the origin of the given size
    // and colour, textured with one colour.
    static ParticleSystem* OneParticle(float size, const float colour[4], GLuint texture) {
        ParticleSystem* s = SystemWithParticles(1);
        Particle& p = s->particles[0];
        p.size = size;
        // The second size is set to a third more than the size.
        p.secondSize = size * 1.3333f;
        std::copy(colour, colour + 4, p.color);
        s->texture = texture;
        s->enabled = true;
        return s;
    }
};

TEST(ParticleProgramTest, ParticleVshCompilesWithoutError) {
    EnsureGlContext();
    ResetConsoleLog();
    GLuint program = ShaderProgram::Load(ParticleProgramPath().c_str());
    EXPECT_NE(program, 0u);
    GLint errorPosition = 0;
    // A position of -1 means the program loaded without an error.
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    EXPECT_EQ(errorPosition, -1) << glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    EXPECT_EQ(ConsoleLog(), "");
}

// The parameter is false for quads and true for point sprites.
class BothPathsTest : public ParticleDrawTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BothPathsTest, SystemAddsItsColourWeightedByDestinationAlpha) {
    SetPointSpritesEnabled(GetParam());
    const float colour[4] = {0.6f, 0.4f, 0.2f, 1.0f};
    OneParticle(0.25f, colour, MakeTexture(255, 128, 255, 255));
    // The count is of vertices sent: one per sprite, four per quad.
    EXPECT_EQ(DrawParticleSystems(), GetParam() ? 1u : 4u);
    // Frame (0.2, 0.2, 0.2) with alpha 0.5 plus half the textured colour.
    ExpectPixel(ReadPixel(kCentre, kCentre), 0.2 + 0.3, 0.2 + 0.4 * 0.502 * 0.5, 0.2 + 0.1, 1.0);
    // A corner pixel lies outside the particle and keeps the clear colour.
    ExpectPixel(ReadPixel(2, 2), 0.2, 0.2, 0.2, 0.5);
    DrawParticleSystems();  // the frame's alpha is now 1: the whole colour adds
    // Red 0.5 + 0.6 clamps to 1.0; green and blue gain their full textured colour.
    ExpectPixel(ReadPixel(kCentre, kCentre), 1.0, 0.3 + 0.4 * 0.502, 0.3 + 0.2, 1.0);
}

TEST_P(BothPathsTest, DrawingWritesNoDepthAndRestoresTheState) {
    SetPointSpritesEnabled(GetParam());
    const float white[4] = {1, 1, 1, 1};
    ParticleSystem* s = OneParticle(0.25f, white, MakeTexture(255, 255, 255, 255));
    s->particles[0].color[1] = 0.5f;
    RenderState::SetBaseline();
    glDepthFunc(GL_LESS);
    DrawParticleSystems();
    EXPECT_EQ(RenderState::BaselineMismatches(), "");  // depth writes back on among them
    GLfloat depth = 0;
    glReadPixels(kCentre, kCentre, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // 1.0 is the cleared depth, so nothing was written there.
    EXPECT_EQ(depth, 1.0f);
    EXPECT_GT(ReadPixel(kCentre, kCentre).r, 150);  // drawn, though not into the depth buffer
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat current[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, current);
    for (float c : current) EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ResetRenderStateCache();
}

TEST_P(BothPathsTest, CountsOnlyEnabledSystemsAndAdvancesOnlyThem) {
    SetPointSpritesEnabled(GetParam());
    ParticleSystem* hundred = SystemWithParticles(100);
    SystemWithParticles(5);
    ParticleSystem* fifty = SystemWithParticles(50);
    ParticleSystem* disabled = SystemWithParticles(30);
    // IDs start at 1, so this removes the five-particle system.
    DeleteParticleSystem(2);
    hundred->enabled = fifty->enabled = true;
    for (ParticleSystem* s : {hundred, fifty, disabled}) {
        s->pendingTime = 0.5f;
        s->motion[0].velocity[0] = 1;
    }
    // 100 + 50 = 150 particles from the enabled systems, times four for quads.
    EXPECT_EQ(DrawParticleSystems(), GetParam() ? 150u : 600u);
    EXPECT_EQ(hundred->pendingTime, 0.0f);
    // Velocity 1 over the pending 0.5 moves the particle to x = 0.5.
    EXPECT_FLOAT_EQ(hundred->particles[0].position[0], 0.5f);
    EXPECT_EQ(disabled->pendingTime, 0.5f);
    EXPECT_EQ(disabled->particles[0].position[0], 0.0f);
}

TEST_P(BothPathsTest, CountIsTakenAfterThePassRemovedTheDead) {
    SetPointSpritesEnabled(GetParam());
    ParticleSystem* s = SystemWithParticles(10, 1);
    // These four have 0.05 of life against 0.1 of pending time, so the pass removes them and 6
    // remain.
    for (uint32_t i : {0u, 3u, 8u, 9u}) s->motion[i].life = 0.05f;
    s->pendingTime = 0.1f;
    s->enabled = true;
    EXPECT_EQ(DrawParticleSystems(), GetParam() ? 6u : 24u);
    EXPECT_EQ(s->liveCount, 6u);
}

TEST_P(BothPathsTest, NothingHappensWhileParticlesAreSwitchedOff) {
    SetPointSpritesEnabled(GetParam());
    const float white[4] = {1, 1, 1, 1};
    ParticleSystem* s = OneParticle(0.25f, white, 0);
    s->pendingTime = 0.5f;
    SetParticlesEnabled(false);
    EXPECT_EQ(DrawParticleSystems(), 0u);
    EXPECT_EQ(s->pendingTime, 0.5f);
    // The frame still shows the clear colour: nothing was drawn.
    ExpectPixel(ReadPixel(kCentre, kCentre), 0.2, 0.2, 0.2, 0.5);
}

// Two systems of overlapping particles of two sizes and many colours, some with
// a negative alpha that keeps the alpha before it (across the systems too).
// The frame's alpha grows with every particle, so their order shows: drawn in
// reverse the frame is another.
TEST_P(BothPathsTest, FrameMatchesTheParticlesSentOneByOnePixelForPixel) {
    SetPointSpritesEnabled(GetParam());
    const std::vector<ParticleSystem*> systems = {SystemWithParticles(60), SystemWithParticles(25)};
    systems[0]->texture = MakeTexture(255, 200, 120, 160);
    systems[1]->texture = MakeTexture(90, 255, 200, 255);
    for (size_t n = 0; n < systems.size(); ++n) {
        ParticleSystem* s = systems[n];
        s->enabled = true;
        for (uint32_t i = 0; i < s->liveCount; ++i) {
            Particle& p = s->particles[i];
            // Adding 40 for the second system keeps its particles from repeating the first's.
            const float k = float(i + 40 * n);
            p.position[0] = std::sin(k * 0.7f) * 0.75f;
            p.position[1] = std::cos(k * 1.3f) * 0.75f;
            p.position[2] = std::sin(k) * 5;
            p.size = i % 3 == 0 ? 0.3f : 0.2f;
            p.secondSize = p.size * 1.3333f;
            const float colour[4] = {std::fmod(k * 0.37f, 1.0f), std::fmod(k * 0.61f, 1.0f), std::fmod(k * 0.13f, 1.0f),
                                     i % 7 == 0 ? -1.0f : std::fmod(k * 0.29f, 1.0f)};
            std::copy(colour, colour + 4, p.color);
        }
    }
    // The same starting colour before each run, since a negative alpha first inherits from it.
    SetColor(0.5f, 0.5f, 0.5f, 0.75f);
    EXPECT_EQ(DrawParticleSystems(), (GetParam() ? 1u : 4u) * (60 + 25));
    const std::vector<Rgba> batched = ReadFrame();

    glClear(GL_COLOR_BUFFER_BIT);
    SetColor(0.5f, 0.5f, 0.5f, 0.75f);
    DrawOneByOne(systems, GetParam(), false);
    EXPECT_EQ(DifferingPixels(batched, ReadFrame()), 0);

    glClear(GL_COLOR_BUFFER_BIT);
    SetColor(0.5f, 0.5f, 0.5f, 0.75f);
    DrawOneByOne(systems, GetParam(), true);
    // More than 100 differing pixels shows that order matters, so the equal frame above is no
    // accident.
    EXPECT_GT(DifferingPixels(batched, ReadFrame()), 100);
}

INSTANTIATE_TEST_SUITE_P(Particles, BothPathsTest, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PointSprites" : "Quads";
                         });

using QuadTest = ParticleDrawTest;

TEST_F(QuadTest, QuadIsASquareOfItsSizeThatFacesTheCamera) {
    const float white[4] = {1, 1, 1, 1};
    OneParticle(0.25f, white, MakeTexture(255, 255, 255, 255));
    DrawParticleSystems();
    // 0.25 units at 128 pixels per unit is 32 pixels.
    EXPECT_NEAR(LitRun(true), 0.25 * kSide / 2, 1);
    EXPECT_NEAR(LitRun(false), 0.25 * kSide / 2, 1);
    // Turned away by 60 degrees, a quad lying in the world's xy plane would
    // be half as wide; a camera-facing one keeps its width.
    glClear(GL_COLOR_BUFFER_BIT);
    // cos 60° = 0.5, so a quad fixed in the world's xy plane would shrink to 16 pixels.
    glRotatef(60, 0, 1, 0);
    DrawParticleSystems();
    EXPECT_NEAR(LitRun(true), 0.25 * kSide / 2, 1);
}

using PointSpriteTest = ParticleDrawTest;

TEST_F(PointSpriteTest, SpriteShrinksWithEyeDistance) {
    SetPointSpritesEnabled(true);
    const float white[4] = {1, 1, 1, 1};
    ParticleSystem* s = OneParticle(0.25f, white, MakeTexture(255, 255, 255, 255));
    // 200 × 0.25 = 50 pixels at distance 0.
    const float size = 200 * 0.25f;
    for (float distance : {0.0f, 10.0f, 30.0f}) {
        SCOPED_TRACE(distance);
        s->particles[0].position[2] = -distance;
        glClear(GL_COLOR_BUFFER_BIT);
        DrawParticleSystems();
        // At distance 10 the size is 50 / √2 ≈ 35.4; at 30, 50 / √10 ≈ 15.8.
        const double expected = size / std::sqrt(1 + 0.01 * distance * distance);
        EXPECT_NEAR(LitRun(true), expected, 1.5);
        EXPECT_NEAR(LitRun(false), expected, 1.5);
    }
}

TEST_F(PointSpriteTest, SizeComesFromTheLastSpawn) {
    SetPointSpritesEnabled(true);
    NewSystem();
    // The 0.5 given here yields 200 × 0.5 = 100 pixels.
    InitParticleSystem(1, 20, 0, 0.5f, "no-such-spark.tga", 1, 1, 1, 1);
    EnableParticleSystem(1, true);
    GLfloat pointSize = 0;
    DrawParticleSystems();
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    EXPECT_EQ(pointSize, 100.0f);
    // Setting the size alone leaves the drawn point size unchanged until the particles are spawned
    // again.
    SetParticleSize(1, 0.1f);
    DrawParticleSystems();
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    EXPECT_EQ(pointSize, 100.0f);
    ResetParticleSystem(1, true);
    DrawParticleSystems();
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    // After the reset respawns them, 200 × 0.1 = 20 pixels.
    EXPECT_FLOAT_EQ(pointSize, 20.0f);
}

}  // namespace
