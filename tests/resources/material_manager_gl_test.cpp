/*
 * Exercises MaterialManager against a live OpenGL context: a cache that records enable switches,
 * capabilities, depth and polygon settings, blend factors, the bound fragment program, the current
 * colour and each texture unit's binding, plus a texture loader that shares one OpenGL texture per
 * path and counts its holders. Most tests reset the fixture's call spy, act through the cache,
 * then count the OpenGL calls it issued, so a redundant request shows up as zero calls. Several
 * tests change OpenGL directly, "behind the cache's back", to show the cache trusts its own record
 * rather than querying OpenGL. Tests that disturb shared state end by calling Init or restoring
 * OpenGL so later tests start in step with the record.
 */
#include "resources/material_manager.h"
#include "resources/render_state.h"

#include <cmath>
#include <limits>
#include "tests/resources/resources_gl_fixture.h"

namespace {

using MaterialManager::GetState;

class MaterialManagerTest : public ResourcesGlTest {
protected:
    // A 2x2 grey TGA whose first file byte is value.
    std::string WriteTga(const std::string& name, unsigned char value = 10) {
        // Rewriting the same name replaces the file, which the mended-file and reload tests rely
        // on to change what a second load reads.
        return files.Write(name, TgaFile(2, 2, 8, {value, 20, 30, 40}));
    }
};

// Switches units only to query, then returns to unit 0, because the cache expects unit 0 to be
// active between calls and other checks assert GL_ACTIVE_TEXTURE is GL_TEXTURE0.
GLint BoundTexture2D(GLuint unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    const GLint texture = Integer(GL_TEXTURE_BINDING_2D);
    glActiveTexture(GL_TEXTURE0);
    return texture;
}

GLint BoundFragmentProgram() {
    // Starts at 0 so a query that writes nothing reads as no program bound.
    GLint program = 0;
    glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &program);
    return program;
}

std::vector<float> CurrentColor() {
    std::vector<float> color(4);
    glGetFloatv(GL_CURRENT_COLOR, color.data());
    return color;
}

// Every piece of state is dirtied first, so each check proves Init resets it rather than finding
// OpenGL's defaults.
TEST_F(MaterialManagerTest, InitLeavesEveryUnitEmptyAndEveryCachedStateOff) {
    GLuint texture = 0, program = 0;
    glGenTextures(1, &texture);
    glGenProgramsARB(1, &program);
    // Binding through the cache makes both OpenGL and unitTable non-zero on every unit before
    // Init.
    for (GLint unit = 0; unit < GetState().maxTextureUnits; ++unit) MaterialManager::BindTexture(texture, unit);
    MaterialManager::EnableBlend();
    MaterialManager::SetBlendFunc(GL_ONE, GL_ONE);
    MaterialManager::BindFragmentProgram(program);
    SetColor(0.25f, 0.5f, 0.75f, 0.5f);

    MaterialManager::Init();

    // Init takes the unit count from OpenGL, so a value overwritten earlier (as the invalid-unit
    // test does) is restored.
    EXPECT_EQ(GetState().maxTextureUnits, Integer(GL_MAX_TEXTURE_UNITS_ARB));
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // Asserted rather than expected because the loop below indexes unitTable by every unit number.
    ASSERT_EQ(GetState().unitTable.size(), static_cast<size_t>(GetState().maxTextureUnits));
    for (GLint unit = 0; unit < GetState().maxTextureUnits; ++unit) {
        EXPECT_EQ(BoundTexture2D(unit), 0) << "unit " << unit;
        EXPECT_EQ(GetState().unitTable[unit], 0u) << "unit " << unit;
    }
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(BoundFragmentProgram(), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Init leaves alpha blending factors rather than OpenGL's ONE/ZERO default; the blend test
    // relies on this as its starting record.
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(CurrentColor(), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_FALSE(GetState().texture2DEnabled || GetState().blendEnabled || GetState().fragmentProgramEnabled);
    EXPECT_EQ(GetState().boundFragmentProgram, 0u);
    glDeleteTextures(1, &texture);
    glDeleteProgramsARB(1, &program);
}

// Lets one loop cover every on/off pair: a label for the trace, the cache's two switch functions
// and the capability to query in OpenGL.
struct Switch {
    const char* name;
    void (*enable)();
    void (*disable)();
    GLenum capability;
};

const Switch kSwitches[] = {
    {"2D texturing", MaterialManager::EnableTexture2D, MaterialManager::DisableTexture2D, GL_TEXTURE_2D},
    {"blending", MaterialManager::EnableBlend, MaterialManager::DisableBlend, GL_BLEND},
    {"fragment programs", MaterialManager::EnableFragmentProgram, MaterialManager::DisableFragmentProgram,
     GL_FRAGMENT_PROGRAM_ARB},
};

TEST_F(MaterialManagerTest, SwitchesCallOpenGlOnlyWhenTheRecordedStateDiffers) {
    for (const Switch& s : kSwitches) {
        SCOPED_TRACE(s.name);
        ResetGlSpy();
        s.enable();
        EXPECT_EQ(GlCalls("glEnable"), 1);
        EXPECT_TRUE(glIsEnabled(s.capability));
        // The record already says on, so the second enable must add no call.
        s.enable();
        EXPECT_EQ(GlCalls("glEnable"), 1);

        // Switched off behind the cache's back: the record still says on, so
        // the cache makes no call and OpenGL stays off.
        glDisable(s.capability);
        ResetGlSpy();
        s.enable();
        EXPECT_EQ(GlCalls("glEnable"), 0);
        EXPECT_FALSE(glIsEnabled(s.capability));

        // OpenGL is switched back on directly, matching the record, so the double disable below
        // should make exactly one call.
        glEnable(s.capability);
        ResetGlSpy();
        s.disable();
        s.disable();
        EXPECT_EQ(GlCalls("glDisable"), 1);
        EXPECT_FALSE(glIsEnabled(s.capability));
    }
}

TEST_F(MaterialManagerTest, CapabilitiesSwitchTheirOwnStateOnlyWhenTheRecordDiffers) {
    using MaterialManager::Capability;
    const std::pair<Capability, GLenum> capabilities[] = {
        {Capability::DepthTest, GL_DEPTH_TEST},
        {Capability::CullFace, GL_CULL_FACE},
        {Capability::CubeMap, GL_TEXTURE_CUBE_MAP},
        {Capability::VertexProgram, GL_VERTEX_PROGRAM_ARB},
        {Capability::AlphaTest, GL_ALPHA_TEST},
        {Capability::PointSprite, GL_POINT_SPRITE_ARB},
        {Capability::PolygonOffsetFill, GL_POLYGON_OFFSET_FILL},
    };
    // The first Enable below must issue a call, so every listed capability has to start off in the
    // record.
    ResetRenderStateCache();
    for (const auto& [capability, name] : capabilities) {
        SCOPED_TRACE(name);
        ResetGlSpy();
        MaterialManager::Enable(capability);
        MaterialManager::Enable(capability);
        EXPECT_EQ(GlCalls("glEnable"), 1);
        // Only the capability just enabled may be on; this also proves the previous pass's Disable
        // left its own capability off.
        for (const auto& other : capabilities) EXPECT_EQ(glIsEnabled(other.second), other.second == name);
        MaterialManager::Disable(capability);
        MaterialManager::Disable(capability);
        EXPECT_EQ(GlCalls("glDisable"), 1);
        EXPECT_FALSE(glIsEnabled(name));
    }
}

// Depth and polygon states: a call only for a new value, and the baseline
// check names a state changed through the cache or behind its back.
TEST_F(MaterialManagerTest, DepthAndPolygonStatesCallOpenGlOnlyForANewValue) {
    // function is the OpenGL entry point to count, change and restore set a new value and the
    // baseline value, and mismatch is a phrase expected in the baseline report while the value
    // differs.
    struct Case {
        const char* function;
        void (*change)();
        void (*restore)();
        const char* mismatch;
    };
    const Case cases[] = {
        {"glDepthFunc", [] { MaterialManager::SetDepthFunction(GL_LEQUAL); },
         [] { MaterialManager::SetDepthFunction(GL_LESS); }, "depth function and range"},
        {"glDepthRange", [] { MaterialManager::SetDepthRange(1, 1); }, [] { MaterialManager::SetDepthRange(0, 1); },
         "depth function and range"},
        {"glDepthMask", [] { MaterialManager::SetDepthWrites(false); }, [] { MaterialManager::SetDepthWrites(true); },
         "depth writes"},
        {"glPolygonMode", [] { MaterialManager::SetPolygonMode(GL_LINE); },
         [] { MaterialManager::SetPolygonMode(GL_FILL); }, "filled polygons"},
    };
    ResetRenderStateCache();
    // Records the current state as the baseline; an empty mismatch string means OpenGL agrees with
    // it.
    RenderState::SetBaseline();
    ASSERT_EQ(RenderState::BaselineMismatches(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ResetGlSpy();
        c.restore();  // already so: no call
        EXPECT_EQ(GlCalls(c.function), 0);
        c.change();
        c.change();
        EXPECT_EQ(GlCalls(c.function), 1);
        // The report names the changed state by a phrase, so the check looks for it as a
        // substring.
        EXPECT_NE(RenderState::BaselineMismatches().find(c.mismatch), std::string::npos);
        c.restore();
        // Counts run from the last ResetGlSpy, so 2 means one call for the change and one for the
        // restore.
        EXPECT_EQ(GlCalls(c.function), 2);
        EXPECT_EQ(RenderState::BaselineMismatches(), "");
    }
    glDepthFunc(GL_GREATER);  // behind the cache's back
    EXPECT_NE(RenderState::BaselineMismatches().find("depth function and range"), std::string::npos);
    // Puts OpenGL back to the value the cache still records, since the cache never saw the change
    // to GL_GREATER.
    glDepthFunc(GL_LESS);
}

TEST_F(MaterialManagerTest, BlendFuncIsSetOnlyWhenEitherFactorChanges) {
    MaterialManager::SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // as Init left it
    EXPECT_EQ(GlCalls("glBlendFunc"), 0);
    MaterialManager::SetBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The first call changed only the source factor, the second only the destination; each issues
    // a call, giving 2.
    MaterialManager::SetBlendFunc(GL_ONE, GL_ONE);
    EXPECT_EQ(GlCalls("glBlendFunc"), 2);
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ONE);

    glBlendFunc(GL_ZERO, GL_ZERO);
    ResetGlSpy();
    // The record already holds ONE/ONE, so no call is made and OpenGL keeps the factors set
    // directly above.
    MaterialManager::SetBlendFunc(GL_ONE, GL_ONE);
    EXPECT_EQ(GlCalls("glBlendFunc"), 0);
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_ZERO);
}

TEST_F(MaterialManagerTest, BindFragmentProgramEnablesProgramsAndBindsOnlyANewProgram) {
    GLuint programs[2];
    glGenProgramsARB(2, programs);
    ResetGlSpy();
    // The first bind both enables fragment programs and binds, one call of each.
    MaterialManager::BindFragmentProgram(programs[0]);
    EXPECT_EQ(GlCalls("glEnable"), 1);
    EXPECT_EQ(GlCalls("glBindProgramARB"), 1);
    EXPECT_TRUE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    EXPECT_EQ(BoundFragmentProgram(), static_cast<GLint>(programs[0]));

    MaterialManager::BindFragmentProgram(programs[0]);
    EXPECT_EQ(GlCalls("glEnable"), 1);
    EXPECT_EQ(GlCalls("glBindProgramARB"), 1);

    // A new program costs one more bind; glEnable is not repeated since the record already has
    // programs on.
    MaterialManager::BindFragmentProgram(programs[1]);
    EXPECT_EQ(GlCalls("glBindProgramARB"), 2);
    EXPECT_EQ(BoundFragmentProgram(), static_cast<GLint>(programs[1]));
    EXPECT_EQ(GetState().boundFragmentProgram, programs[1]);
    // Init unbinds and disables programs in OpenGL and the record before the names are deleted,
    // leaving later tests a clean start.
    MaterialManager::Init();
    glDeleteProgramsARB(2, programs);
}

// Treats NaN as matching NaN, which plain == never does; actual must hold at least as many values
// as expected.
bool SameColor(const std::vector<float>& expected, const std::vector<float>& actual) {
    for (size_t i = 0; i < expected.size(); ++i)
        if (!(std::isnan(expected[i]) ? std::isnan(actual[i]) : expected[i] == actual[i])) return false;
    return true;
}

TEST_F(MaterialManagerTest, SetColorCallsOpenGlOnlyForANewColour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> first, second;
        // calls is the number of glColor4fv calls the second SetColor should make.
        int calls;
        std::vector<float> result;
    };
    // A negative alpha keeps the recorded alpha: {1,1,1,-1} after {1,1,1,0.5} makes no call, and
    // new rgb with -1 makes one call leaving alpha 0.5. NaN compares unequal, so a repeated NaN
    // still calls.
    const Case cases[] = {
        {"same colour", {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, 0, {1, 1, 1, 0.5f}},
        {"negative alpha keeps alpha", {1, 1, 1, 0.5f}, {1, 1, 1, -1}, 0, {1, 1, 1, 0.5f}},
        {"negative alpha, new rgb", {1, 1, 1, 0.5f}, {0, 0.5f, 1, -1}, 1, {0, 0.5f, 1, 0.5f}},
        {"new alpha only", {1, 1, 1, 0.5f}, {1, 1, 1, 0.25f}, 1, {1, 1, 1, 0.25f}},
        {"one channel", {1, 1, 1, 0.5f}, {1, 0, 1, 0.5f}, 1, {1, 0, 1, 0.5f}},
        {"NaN never equals", {nan, 1, 1, 0.5f}, {nan, 1, 1, 0.5f}, 1, {nan, 1, 1, 0.5f}},
        {"NaN alpha never equals", {1, 1, 1, nan}, {1, 1, 1, nan}, 1, {1, 1, 1, nan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetColor(c.first[0], c.first[1], c.first[2], c.first[3]);
        // Reset after the first SetColor so only the second one's call is counted.
        ResetGlSpy();
        SetColor(c.second[0], c.second[1], c.second[2], c.second[3]);
        EXPECT_EQ(GlCalls("glColor4fv"), c.calls);
        EXPECT_TRUE(SameColor(c.result, CurrentColor()));
    }

    // Changed behind the cache's back: an unchanged request leaves it so.
    SetColor(1, 1, 1, 1);
    glColor4f(0, 0, 0, 0);
    ResetGlSpy();
    SetColor(1, 1, 1, 1);
    EXPECT_EQ(GlCalls("glColor4fv"), 0);
    EXPECT_EQ(CurrentColor(), (std::vector<float>{0, 0, 0, 0}));
    glColor4f(1, 1, 1, 1);  // back in step with the cache for the tests after this one
}

TEST_F(MaterialManagerTest, BindingTheBoundTextureAgainIssuesNoCall) {
    GLuint textures[2];
    glGenTextures(2, textures);
    ResetGlSpy();
    MaterialManager::BindTexture(textures[0], 0);
    MaterialManager::BindTexture(textures[0], 0);
    EXPECT_EQ(GlCalls("glBindTexture"), 1);
    EXPECT_EQ(BoundTexture2D(0), static_cast<GLint>(textures[0]));
    // BindTexture also switches 2D texturing on.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // OpenGL now holds textures[1] while unitTable still says textures[0], so the cached bind
    // below is skipped and OpenGL keeps textures[1].
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    ResetGlSpy();
    MaterialManager::BindTexture(textures[0], 0);
    EXPECT_EQ(GlCalls("glBindTexture"), 0);
    EXPECT_EQ(BoundTexture2D(0), static_cast<GLint>(textures[1]));
    glDeleteTextures(2, textures);
}

TEST_F(MaterialManagerTest, BindingToAnotherUnitSwitchesUnitsAndBack) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ResetGlSpy();
    MaterialManager::BindTexture(texture, 2);
    // Two unit switches, to unit 2 and back to unit 0, around one bind.
    EXPECT_EQ(GlCalls("glActiveTexture"), 2);
    EXPECT_EQ(GlCalls("glBindTexture"), 1);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(BoundTexture2D(2), static_cast<GLint>(texture));
    EXPECT_EQ(BoundTexture2D(0), 0);
    EXPECT_EQ(GetState().unitTable[2], texture);
    glDeleteTextures(1, &texture);
}

TEST_F(MaterialManagerTest, InvalidUnitIsReportedAndNothingIsBound) {
    const std::string path = WriteTga("unit.tga");
    // A loaded texture lets the error name its path; the uncached name from glGenTextures gets
    // "(not cached)" instead.
    const GLuint cached = MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE);
    GLuint uncached = 0;
    glGenTextures(1, &uncached);
    const GLint units = GetState().maxTextureUnits;
    struct Case {
        GLint maximum;
        GLuint texture, unit;
        std::string message;
    };
    // The maximum shown is one below the unit count: with the count forced to 2, unit 3 reports
    // max 1; with the real count, the unit equal to it is the first invalid one.
    const Case cases[] = {
        {2, cached, 3,
         "ERROR: Invalid Texture Unit (Texture " + path + " [" + std::to_string(cached) + "] to unit 3 (max 1)\n"},
        {units, uncached, static_cast<GLuint>(units),
         "ERROR: Invalid Texture Unit (Texture (not cached) [" + std::to_string(uncached) + "] to unit " +
             std::to_string(units) + " (max " + std::to_string(units - 1) + ")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // GetState gives writable access, so the unit count is overridden here; Init at the end
        // reads it back from OpenGL.
        GetState().maxTextureUnits = c.maximum;
        // A copy taken before the call shows the rejected bind leaves the table unchanged.
        const std::vector<GLuint> table = GetState().unitTable;
        ResetConsoleLog();
        ResetGlSpy();
        MaterialManager::BindTexture(c.texture, c.unit);
        EXPECT_EQ(ConsoleLog(), c.message);
        EXPECT_EQ(GlCalls("glBindTexture") + GlCalls("glActiveTexture"), 0);
        EXPECT_EQ(GetState().unitTable, table);
    }
    MaterialManager::Init();
    glDeleteTextures(1, &uncached);
}

TEST_F(MaterialManagerTest, InvalidUnitMessageIsCutToTheBuffer) {
    // The 180-character stem makes the message longer than its buffer.
    const std::string path = WriteTga(std::string(180, 'n') + ".tga");
    const GLuint texture = MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE);
    ResetConsoleLog();
    MaterialManager::BindTexture(texture, GetState().maxTextureUnits);
    const std::string expected = "ERROR: Invalid Texture Unit (Texture " + path;
    // Only the first 149 characters reach the log, so the unit, maximum and newline are cut off.
    EXPECT_EQ(ConsoleLog(), expected.substr(0, 149));
}

TEST_F(MaterialManagerTest, SecondLoadReturnsTheCachedTextureWithoutTheFile) {
    const std::string path = WriteTga("detail.tga");
    const GLuint texture = MaterialManager::LoadTexture(path.c_str(), true, GL_REPEAT);
    ASSERT_NE(texture, 0u);
    // With the file gone, the second load can only succeed from the cache.
    std::remove(path.c_str());
    // The second load's mipmap and wrap arguments are ignored; the checks below still see the
    // first load's REPEAT and mipmap filter.
    EXPECT_EQ(MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE), texture);
    EXPECT_EQ(ConsoleLog(), "");
    EXPECT_EQ(GlCalls("glGenTextures"), 1);
    MaterialManager::BindTexture(texture, 0);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(MaterialManagerTest, LoadSetsWrapAndFilterOnTheNewTexture) {
    struct Case {
        const char* name;
        Bytes contents;
        bool mipmaps;
        GLenum wrap;
        GLint minFilter;
    };
    const Bytes tga = TgaFile(2, 2, 8, {1, 2, 3, 4});
    const Case cases[] = {
        {"clamped.tga", tga, false, GL_CLAMP_TO_EDGE, GL_LINEAR},
        {"repeated.tga", tga, true, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR},
        {"chain.dds", DdsFile({4, 4, 8, 3, "DXT1", 0}, Pattern(24, 1)), true, GL_CLAMP_TO_EDGE,
         GL_LINEAR_MIPMAP_LINEAR},
        {"one-level.dds", DdsFile({4, 4, 8, 1, "DXT1", 0}, Pattern(8, 1)), true, GL_CLAMP_TO_EDGE, GL_LINEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.Write(c.name, c.contents);
        const GLuint texture = MaterialManager::LoadTexture(path.c_str(), c.mipmaps, c.wrap);
        ASSERT_NE(texture, 0u);
        // Loading leaves the new texture bound on unit 0, so the parameter queries below read it.
        EXPECT_EQ(BoundTexture2D(0), static_cast<GLint>(texture));
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), static_cast<GLint>(c.wrap));
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), static_cast<GLint>(c.wrap));
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.minFilter);
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        // The cache is keyed by the path string exactly as passed.
        EXPECT_EQ(GetState().textures.at(path), texture);
    }
}

// The colour a quad of the texture shows when drawn minified onto 2 x 2
// pixels with white vertices: white means the texture was incomplete.
Rgba MinifiedColour(GLuint texture) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit per pixel, so the quad spanning 0..2 covers the 2 x 2 pixels at the bottom left.
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Saves the enable bits so depth and cull switches, changed directly here, are restored
    // without touching the cache's record.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    MaterialManager::BindTexture(texture, 0);
    // White vertices leave the texture colour unmodulated.
    SetColor(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // Texture coordinates 0..1 over 2 pixels squeeze the 4 x 4 image, so minification and any
    // mipmap levels are used.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        glTexCoord2f(c[0], c[1]);
        glVertex2f(c[0] * 2, c[1] * 2);
    }
    glEnd();
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // BindTexture left the record on, so this issues glDisable and leaves OpenGL and the record
    // both off, whatever glPopAttrib restored.
    MaterialManager::DisableTexture2D();
    return ReadPixel(0, 0);
}

// Particles ask for mipmaps; a compressed file stores only some levels.
TEST_F(MaterialManagerTest, CompressedImagesWithoutTheirWholeChainStillDrawWhenMipmapsAreAsked) {
    const Bytes redBlock = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};  // DXT1, every texel pure red
    struct Case {
        const char* name;
        uint32_t levels;
        GLint maxLevel;
    } cases[] = {{"one.dds", 1, 1000}, {"two-of-three.dds", 2, 1}, {"all-three.dds", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes blocks;
        // One red block per stored level, so whichever level is sampled shows red.
        for (uint32_t level = 0; level < c.levels; ++level)
            blocks.insert(blocks.end(), redBlock.begin(), redBlock.end());
        const std::string path = files.Write(c.name, DdsFile({4, 4, 8, c.levels, "DXT1", 0}, blocks));
        const GLuint texture = MaterialManager::LoadTexture(path.c_str(), true, GL_CLAMP_TO_EDGE);
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), c.maxLevel);
        const Rgba pixel = MinifiedColour(texture);
        // Red with no green or blue shows the image was drawn; an incomplete texture would give
        // white.
        EXPECT_EQ(pixel.r, 255);
        EXPECT_EQ(pixel.g, 0) << "drawn without its image";
        EXPECT_EQ(pixel.b, 0);
    }
}

TEST_F(MaterialManagerTest, SharedTextureLivesUntilItsLastHolderReleasesIt) {
    const std::string path = WriteTga("spark.tga");
    const GLuint texture = MaterialManager::LoadTexture(path.c_str(), true, GL_CLAMP_TO_EDGE);
    ASSERT_NE(texture, 0u);
    // Three loads of one path make three holders of one texture.
    ASSERT_EQ(MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE), texture);
    ASSERT_EQ(MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE), texture);
    // After each of the first two releases the texture still exists and stays cached.
    for (int holdersLeft : {2, 1}) {
        MaterialManager::ReleaseTexture(texture);
        EXPECT_TRUE(glIsTexture(texture)) << holdersLeft << " holders left";
        EXPECT_EQ(GetState().textures.at(path), texture);
    }
    ResetGlSpy();
    MaterialManager::ReleaseTexture(texture);
    EXPECT_EQ(GlCalls("glDeleteTextures"), 1);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(GetState().textures.count(path), 0u);
    // The path was already forgotten, so a further release finds nothing to delete.
    MaterialManager::ReleaseTexture(texture);
    EXPECT_EQ(GlCalls("glDeleteTextures"), 1) << "a texture released for good stays released";
}

TEST_F(MaterialManagerTest, FailedLoadsAreReportedAndNotCached) {
    struct Case {
        const char* name;
        bool write;
        Bytes contents;
        std::string messages;  // "%s" stands for the path
    };
    const Bytes tga = TgaFile(1, 1, 8, {5});
    // A missing file reports only the open failure; an unknown extension adds the load failure.
    // "SHOUT.TGA" is rejected like ".png", so the extension check is case sensitive. A zero-width
    // TGA fails with only the load message.
    const Case cases[] = {
        {"missing.tga", false, {}, "ERROR: Opening file %s failed\n"},
        {"picture.png", true, tga, "ERROR: Unknown file extension: %s\nERROR: Loading Texture %s failed\n"},
        {"SHOUT.TGA", true, tga, "ERROR: Unknown file extension: %s\nERROR: Loading Texture %s failed\n"},
        {"zero.tga", true, TgaFile(0, 1, 8, {5}), "ERROR: Loading Texture %s failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.write ? files.Write(c.name, c.contents) : files.Path(c.name);
        std::string expected = c.messages;
        // Replaces every "%s", since some cases name the path twice.
        for (size_t at; (at = expected.find("%s")) != std::string::npos;) expected.replace(at, 2, path);
        // Both attempts must fail and log the same text, proving a failure is not cached and the
        // file is read again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ResetConsoleLog();
            EXPECT_EQ(MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE), 0u);
            EXPECT_EQ(ConsoleLog(), expected) << "attempt " << attempt;
        }
        EXPECT_EQ(GetState().textures.count(path), 0u);
    }
}

TEST_F(MaterialManagerTest, FileMendedAfterAFailedLoadIsReadAgain) {
    // A 2 x 0 image fails to load; the rewrite then succeeds because the failure left no cache
    // entry.
    const std::string path = files.Write("mended.tga", TgaFile(2, 0, 8, {}));
    EXPECT_EQ(MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE), 0u);
    WriteTga("mended.tga");
    EXPECT_NE(MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE), 0u);
}

TEST_F(MaterialManagerTest, UnknownDdsFormatStillGivesACachedTexture) {
    // "ATI2" is not a format the loader knows; it logs an error yet still returns and caches a
    // texture name.
    const std::string path = files.Write("odd.dds", DdsFile({4, 4, 8, 1, "ATI2", 0}, Pattern(16, 2)));
    const GLuint texture = MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE);
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(ConsoleLog(), "ERROR: Unknown format!\n");
    ResetConsoleLog();
    // The second load comes from the cache and logs nothing.
    EXPECT_EQ(MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE), texture);
    EXPECT_EQ(ConsoleLog(), "");
}

TEST_F(MaterialManagerTest, CubeMapKeepsItsOwnSettingsAndLeavesUnit0Alone) {
    const GLuint plain = MaterialManager::LoadTexture(WriteTga("plain.tga").c_str(), true, GL_REPEAT);
    // Loaded as a cube map, as the GL_TEXTURE_CUBE_MAP checks below show; 48 bytes give six faces
    // one 8-byte DXT1 block each.
    const std::string cubePath = files.Write("sky.dds", DdsFile({4, 4, 8, 1, "DXT1", 0xFE00}, Pattern(48, 3)));
    // The cube map ignores the REPEAT asked for and keeps GL_CLAMP_TO_EDGE and GL_LINEAR.
    const GLuint cube = MaterialManager::LoadTexture(cubePath.c_str(), false, GL_REPEAT);
    ASSERT_NE(cube, 0u);
    EXPECT_EQ(MaterialManager::LoadTexture(cubePath.c_str(), false, GL_REPEAT), cube);

    // Loading the cube map leaves unit 0's 2D binding and the plain texture's settings as its own
    // load left them.
    EXPECT_EQ(BoundTexture2D(0), static_cast<GLint>(plain));
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(MaterialManagerTest, ReleasingAnUnknownTextureDoesNothing) {
    GLuint outside = 0;
    glGenTextures(1, &outside);
    // Binding once makes the generated name a real texture object, so glIsTexture below tests it.
    glBindTexture(GL_TEXTURE_2D, outside);
    glBindTexture(GL_TEXTURE_2D, 0);
    const auto textures = GetState().textures;
    ResetGlSpy();
    MaterialManager::ReleaseTexture(outside);
    // Name 0 is ignored as well.
    MaterialManager::ReleaseTexture(0);
    EXPECT_EQ(GlCalls("glDeleteTextures"), 0);
    EXPECT_TRUE(glIsTexture(outside));
    EXPECT_EQ(GetState().textures, textures);
    glDeleteTextures(1, &outside);
}

TEST_F(MaterialManagerTest, ReleasedTextureIsForgottenAndItsFileReadAnew) {
    const std::string path = WriteTga("base.tga", 11);
    const GLuint texture = MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE);
    // Bound to unit 1 so the release must also clear that unit's table entry.
    MaterialManager::BindTexture(texture, 1);
    ResetGlSpy();
    MaterialManager::ReleaseTexture(texture);
    EXPECT_EQ(GlCalls("glDeleteTextures"), 1);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(GetState().textures.count(path), 0u);
    EXPECT_EQ(GetState().unitTable[1], 0u);

    // The new first byte makes the reload's image differ, showing the file is read anew rather
    // than reused.
    WriteTga("base.tga", 99);
    const GLuint reloaded = MaterialManager::LoadTexture(path.c_str(), false, GL_CLAMP_TO_EDGE);
    ASSERT_NE(reloaded, 0u);
    EXPECT_EQ(TexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, 1), (Bytes{30, 40, 99, 20}));
    // Even when OpenGL hands out the released name again, binding it to the
    // unit the old texture sat on really binds.
    ResetGlSpy();
    MaterialManager::BindTexture(reloaded, 1);
    // One bind call, because the release cleared unitTable[1]; a stale entry matching a reused
    // name would have skipped it.
    EXPECT_EQ(GlCalls("glBindTexture"), 1);
    EXPECT_EQ(BoundTexture2D(1), static_cast<GLint>(reloaded));
}

}  // namespace
