/*
 * Reads each of the four ARB program files in data/, checks its text against the loader's limit of
 * 5375 characters, and compiles it with ShaderProgram::Compile. ARB queries then confirm no error
 * position, that the compiled program is bound to its own target, and that it is within the native
 * limits. Each case pairs a file with the target it must bind to.
 */
#include <fstream>
#include <sstream>
#include "resources/shader_program.h"
#include "tests/terrain/render_fixture.h"

namespace {

struct ProgramCase {
    const char* file;
    GLenum target;
};

class TerrainProgramsTest : public GlTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(TerrainProgramsTest, CompilesOnTheDriverWithinTheLoaderLimits) {
    const ProgramCase& c = GetParam();
    const std::string path = SourcePath("data/") + c.file;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // An empty read means the file is missing or the path is wrong.
    ASSERT_FALSE(text.str().empty()) << path;
    // The loader reads at most 5375 characters.
    EXPECT_LE(text.str().size(), 5375u);

    const GLuint program = ShaderProgram::Compile(path.c_str());
    ASSERT_NE(program, 0u);
    GLint errorPosition = 0;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    // A position of -1 means the driver found no error.
    EXPECT_EQ(errorPosition, -1) << glGetString(GL_PROGRAM_ERROR_STRING_ARB);

    // The right kind, bound to its target, and within the native limits.
    GLint bound = 0, native = 0;
    glGetProgramivARB(c.target, GL_PROGRAM_BINDING_ARB, &bound);
    // Compile must leave the new program bound to the target of its kind.
    EXPECT_EQ(GLuint(bound), program);
    glGetProgramivARB(c.target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
    EXPECT_EQ(native, 1);
    glDeleteProgramsARB(1, &program);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, TerrainProgramsTest,
                         ::testing::Values(ProgramCase{"terrain.vsh", GL_VERTEX_PROGRAM_ARB},
                                           ProgramCase{"terrain.psh", GL_FRAGMENT_PROGRAM_ARB},
                                           ProgramCase{"water.vsh", GL_VERTEX_PROGRAM_ARB},
                                           ProgramCase{"water.psh", GL_FRAGMENT_PROGRAM_ARB}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             // Test names cannot contain a dot, so terrain.vsh becomes
                             // terrain_vsh, changing the first dot only.
                             name[name.find('.')] = '_';
                             return name;
                         });

}  // namespace
