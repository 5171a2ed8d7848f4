/*
 * Runs both program loaders, ShaderProgram::Load and MaterialManager::LoadProgram, through the
 * same cases via the kLoaders table, each time on a file freshly written into the fixture's
 * temporary folder. The tests check that the first line alone picks the vertex or fragment target,
 * that each loader keeps its own cache by path, and that missing files and compile errors reach
 * the console log as exact text. They also check that long programs reach GL whole and that
 * ShaderProgram::ReleaseAll deletes only its own programs. TearDown expects the GL error queue to
 * be empty, so a test that provokes an error must drain it.
 */
#include "resources/shader_program.h"

#include "tests/resources/resources_gl_fixture.h"

namespace {

const char* const kVertexProgram =
    "!!ARBvp1.0\n"
    "MOV result.position, vertex.position;\n"
    "END\n";
const char* const kFragmentProgram =
    "!!ARBfp1.0\n"
    "MOV result.color, fragment.color;\n"
    "END\n";
// Every refused first line must produce exactly this text, trailing newline included, with nothing
// else logged.
const char* const kTypeMessage =
    "ERROR: Could not determine type of shader! First line has to start with !!ARB[v|f]p\n";

using Loader = GLuint (*)(const char*);
struct NamedLoader {
    const char* name;
    Loader load;
};
// Tests loop over this table so both loaders are held to the same rules, and SCOPED_TRACE with the
// name tells which one failed.
const NamedLoader kLoaders[] = {
    {"ShaderProgram::Load", ShaderProgram::Load},
    {"MaterialManager::LoadProgram", MaterialManager::LoadProgram},
};

class ShaderProgramTest : public ResourcesGlTest {
protected:
    // A fresh file name per write, so that neither cache has seen it.
    std::string WriteProgram(const std::string& text) {
        // The counter starts at 1 per test, giving program1.vsh, program2.vsh and so on; because
        // both loaders cache by path, a reused name would be answered from a cache rather than
        // read.
        return files.Write("program" + std::to_string(++fileCount_) + ".vsh", text);
    }

private:
    int fileCount_ = 0;
};

// Asks for the program bound to the given ARB target; the result is 0 when none is bound.
GLint ProgramBinding(GLenum target) {
    GLint program = 0;
    glGetProgramivARB(target, GL_PROGRAM_BINDING_ARB, &program);
    return program;
}

TEST_F(ShaderProgramTest, KindComesFromTheFirstLineWhicheverLoaderReadsIt) {
    struct Case {
        const char* text;
        GLenum target;  // 0: refused
    };
    // The refusals show that the match is case-sensitive, must begin at the file's first byte and
    // must be one unbroken token: lower case, a leading space, upper-case FP, a leading blank
    // line, a split header and an empty file are all refused.
    const Case cases[] = {
        {kVertexProgram, GL_VERTEX_PROGRAM_ARB},
        {kFragmentProgram, GL_FRAGMENT_PROGRAM_ARB},
        {"!!arbvp1.0\nEND\n", 0},
        {" !!ARBvp1.0\nEND\n", 0},
        {"!!ARBFP1.0\nEND\n", 0},
        {"\n!!ARBvp1.0\nEND\n", 0},
        {"!!ARB\nvp1.0\nEND\n", 0},
        {"", 0},
    };
    for (const NamedLoader& loader : kLoaders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << loader.name << ": " << c.text);
            ResetConsoleLog();
            const GLuint program = loader.load(WriteProgram(c.text).c_str());
            if (c.target == 0) {
                EXPECT_EQ(program, 0u);
                EXPECT_EQ(ConsoleLog(), kTypeMessage);
                continue;
            }
            ASSERT_NE(program, 0u);
            EXPECT_EQ(ConsoleLog(), "");
            EXPECT_EQ(ProgramBinding(c.target), static_cast<GLint>(program)) << "left bound to its target";
        }
    }
}

TEST_F(ShaderProgramTest, EachLoaderCachesByNameAndTheTwoCachesAreSeparate) {
    const std::string path = WriteProgram(kVertexProgram);
    const GLuint first = ShaderProgram::Load(path.c_str());
    ASSERT_NE(first, 0u);
    // With the file gone, the second load can only succeed from the cache.
    std::remove(path.c_str());
    EXPECT_EQ(ShaderProgram::Load(path.c_str()), first) << "answered from the cache, file not read";
    EXPECT_EQ(ConsoleLog(), "");

    // Rewrites the same file name, so path points at the file again; the manager's cache has not
    // seen this path, so it reads the file and makes its own program.
    files.Write(path.substr(path.rfind('/') + 1), kVertexProgram);
    const GLuint second = MaterialManager::LoadProgram(path.c_str());
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    std::remove(path.c_str());
    EXPECT_EQ(MaterialManager::LoadProgram(path.c_str()), second);
    EXPECT_EQ(MaterialManager::GetState().programs.at(path), second);
    EXPECT_EQ(ConsoleLog(), "");
}

TEST_F(ShaderProgramTest, MissingFileIsReportedAndTriedAgainLater) {
    for (const NamedLoader& loader : kLoaders) {
        SCOPED_TRACE(loader.name);
        // A failed load is not cached: once the file exists, the same path loads.
        const std::string path = files.Path(std::string("late-") + loader.name);
        ResetConsoleLog();
        EXPECT_EQ(loader.load(path.c_str()), 0u);
        EXPECT_EQ(ConsoleLog(), "ERROR: Opening file " + path + " failed\n");
        files.Write(std::string("late-") + loader.name, kFragmentProgram);
        EXPECT_NE(loader.load(path.c_str()), 0u);
    }
}

TEST_F(ShaderProgramTest, CompileErrorReportsTheDriversTextAndKeepsTheProgram) {
    for (const NamedLoader& loader : kLoaders) {
        SCOPED_TRACE(loader.name);
        const std::string path = WriteProgram("!!ARBvp1.0\nMOV result.position, nowhere;\nEND\n");
        ResetConsoleLog();
        const GLuint program = loader.load(path.c_str());
        EXPECT_NE(program, 0u);
        // Clears the error so TearDown's check passes; the driver's error string is still readable
        // afterwards.
        glGetError();  // the failed glProgramStringARB raises GL_INVALID_OPERATION
        const char* driverText = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
        ASSERT_NE(driverText, nullptr);
        EXPECT_NE(std::string(driverText), "");
        // The failed program keeps its name and is cached, so the second load returns it without
        // logging.
        EXPECT_EQ(ConsoleLog(), std::string("ERROR: Loading Shader:\n") + driverText + "\n");

        ResetConsoleLog();
        EXPECT_EQ(loader.load(path.c_str()), program);
        EXPECT_EQ(ConsoleLog(), "");
    }
}

// Programs are read whole, however long, and long lines are kept intact.
TEST_F(ShaderProgramTest, ProgramsLongerThanTheOldTextBufferLoadWhole) {
    // A 300-character comment line, then repeated MOVs past 20000 bytes; GL_PROGRAM_LENGTH_ARB
    // equal to text.size() shows every byte reached GL.
    std::string text = "!!ARBvp1.0\n# " + std::string(300, 'x') + "\n";
    while (text.size() < 20000) text += "MOV result.position, vertex.position;\n";
    text += "END\n";
    for (const NamedLoader& loader : kLoaders) {
        SCOPED_TRACE(loader.name);
        ResetConsoleLog();
        const GLuint program = loader.load(WriteProgram(text).c_str());
        ASSERT_NE(program, 0u);
        EXPECT_EQ(ConsoleLog(), "");
        GLint length = 0;
        glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_LENGTH_ARB, &length);
        EXPECT_EQ(length, static_cast<GLint>(text.size()));
    }
}

TEST_F(ShaderProgramTest, ReleaseAllDeletesEveryOwnProgramOnce) {
    // Empties the cache of programs left by earlier tests, so the deletions counted below are this
    // test's alone.
    ShaderProgram::ReleaseAll();  // programs of earlier tests
    std::vector<GLuint> own;
    for (int i = 0; i < 3; ++i) own.push_back(ShaderProgram::Load(WriteProgram(kVertexProgram).c_str()));
    const std::string shared = WriteProgram(kFragmentProgram);
    own.push_back(ShaderProgram::Load(shared.c_str()));
    // The manager's program for the same path must survive ShaderProgram::ReleaseAll.
    const GLuint managers = MaterialManager::LoadProgram(shared.c_str());
    // Zeroes the call counts so that only ReleaseAll's deletions are counted.
    ResetGlSpy();

    ShaderProgram::ReleaseAll();
    // Four deletion calls: three vertex programs plus the shared fragment one, one call each.
    EXPECT_EQ(GlCalls("glDeleteProgramsARB"), 4);
    for (GLuint program : own) EXPECT_FALSE(glIsProgramARB(program)) << program;
    EXPECT_TRUE(glIsProgramARB(managers));

    // Nothing is left to delete twice, and the name loads afresh.
    ShaderProgram::ReleaseAll();
    // The count stays at 4, so the second ReleaseAll deleted nothing and the cache was emptied.
    EXPECT_EQ(GlCalls("glDeleteProgramsARB"), 4);
    const GLuint again = ShaderProgram::Load(shared.c_str());
    EXPECT_TRUE(glIsProgramARB(again));
    // The cache was empty, so the shared path makes a new program, distinct from the manager's.
    EXPECT_NE(again, managers);
}

}  // namespace
