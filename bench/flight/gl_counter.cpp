/*
 * Counts every OpenGL call the viewer makes, in two ways. Core functions are defined here under
 * the driver's names and forward to the next library's symbol. Extension functions have their GLEW
 * pointers replaced by lambdas that call the saved originals. Each wrapper registers a named
 * counter on its first call and bumps it, plus shared tallies of draws, terrain-pass calls, patch
 * origins and batched patches. Enables, disables and program binds also track the active vertex
 * program, which splits the frame's occlusion queries into passes. InstallGlCounter must run after
 * glewInit, and counts are read between ResetGlCounts and ReadGlCounts.
 */
#include "bench/flight/gl_counter.h"

#include <dlfcn.h>
#include <algorithm>
#include <map>

namespace {

// One count per wrapped entry point; name points at a string literal, so it lives as long as the
// program.
struct Counter {
    const char* name;
    int64_t calls = 0;
};

// Registered on first call; the list is short and the frame loop only
// increments through a reference kept by each wrapper.
std::vector<Counter*>& Counters() {
    // The vector holds pointers, so its growth never moves a Counter that a wrapper's static
    // reference points at; counters are never freed.
    static std::vector<Counter*> all;
    return all;
}

Counter& Register(const char* name) {
    Counter* counter = new Counter{name};
    Counters().push_back(counter);
    return *counter;
}

// Tallies shared by every wrapper, zeroed by ResetGlCounts.
int64_t drawCalls = 0;
int64_t terrainPassCalls = 0;
int64_t patchOrigins = 0;
int64_t batchedPatches = 0;
// Set by SetTerrainProgram; InTerrainPass compares the bound vertex program against it.
GLuint terrainProgram = 0;
GLuint boundVertexProgram = 0;
bool vertexProgramsOn = false;
// Pass names per program, filled by NameVertexProgram; unnamed programs show as "program N".
std::map<GLuint, std::string> programNames;

// Fragment counting: one query per stretch of the frame with the same pass.
struct Stretch {
    std::string pass;
    GLuint query;
};
bool countingFragments = false;
// Queries are kept across frames; a frame generates new ones only when it has more stretches than
// any earlier frame.
std::vector<GLuint> queryPool;
std::vector<Stretch> stretches;
std::string currentPass;
// GLEW's query pointers, saved by InstallGlCounter; fragment counting calls through them, so it
// needs the install first.
PFNGLBEGINQUERYPROC realBeginQuery;
PFNGLENDQUERYPROC realEndQuery;

std::string PassNow() {
    // With vertex programs off, the pass is fixed function whatever program is bound.
    if (!vertexProgramsOn) return "fixed function";
    const auto named = programNames.find(boundVertexProgram);
    return named != programNames.end() ? named->second : "program " + std::to_string(boundVertexProgram);
}

void StartStretch() {
    currentPass = PassNow();
    // When every pooled query is in use one more is generated, so stretch k always uses pool entry
    // k.
    if (stretches.size() == queryPool.size()) {
        GLuint query = 0;
        glGenQueries(1, &query);
        queryPool.push_back(query);
    }
    stretches.push_back({currentPass, queryPool[stretches.size()]});
    // Only one GL_SAMPLES_PASSED query can be active at a time, so the previous one must be ended
    // before this begins.
    realBeginQuery(GL_SAMPLES_PASSED, stretches.back().query);
}

void PassMayHaveChanged() {
    // Outside a count, or when the pass name is unchanged, the running query continues, e.g.
    // rebinding the same program starts no stretch.
    if (!countingFragments || PassNow() == currentPass) return;
    realEndQuery(GL_SAMPLES_PASSED);
    StartStretch();
}

bool InTerrainPass() { return vertexProgramsOn && boundVertexProgram == terrainProgram; }

void Count(Counter& counter) {
    ++counter.calls;
    // Terrain-pass calls are also in the per-name counts, so terrainPassCalls is part of the
    // total, not added to it.
    if (InTerrainPass()) ++terrainPassCalls;
}

template <typename Function>
Function Next(const char* name) {
    // RTLD_NEXT searches the libraries loaded after this one for the same name; if none has it,
    // libGLU.so.1 is opened globally and searched.
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) found = dlsym(dlopen("libGLU.so.1", RTLD_NOW | RTLD_GLOBAL), name);
    return reinterpret_cast<Function>(found);
}

}  // namespace

// Core entry points: same-named definitions take the place of the driver's.
#define CORE(ret, name, params, args)                                  \
    extern "C" ret GLAPIENTRY name params {                            \
        static Counter& counter = Register(#name);                     \
        static const auto real = Next<ret(GLAPIENTRY*) params>(#name); \
        Count(counter);                                                \
        return real args;                                              \
    }
// As CORE, but also adds to the draw tally; in both, the static locals register the counter and
// resolve the driver's function once, on the first call.
#define CORE_DRAW(ret, name, params, args)                             \
    extern "C" ret GLAPIENTRY name params {                            \
        static Counter& counter = Register(#name);                     \
        static const auto real = Next<ret(GLAPIENTRY*) params>(#name); \
        Count(counter);                                                \
        ++drawCalls;                                                   \
        return real args;                                              \
    }

// Each line defines one counted core function; glBegin, glDrawArrays and glDrawElements also count
// as draws.
CORE(void, glAlphaFunc, (GLenum f, GLclampf r), (f, r))
CORE_DRAW(void, glBegin, (GLenum m), (m))
CORE(void, glBindTexture, (GLenum t, GLuint n), (t, n))
CORE(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
CORE(void, glClear, (GLbitfield m), (m))
CORE(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
CORE(void, glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b))
CORE(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
CORE(void, glColor4fv, (const GLfloat* c), (c))
CORE(void, glColorPointer, (GLint n, GLenum t, GLsizei d, const GLvoid* p), (n, t, d, p))
CORE(void, glDeleteTextures, (GLsizei n, const GLuint* t), (n, t))
CORE(void, glDepthFunc, (GLenum f), (f))
CORE(void, glDepthMask, (GLboolean f), (f))
CORE(void, glDepthRange, (GLclampd n, GLclampd f), (n, f))
CORE(void, glDisableClientState, (GLenum a), (a))
CORE_DRAW(void, glDrawArrays, (GLenum m, GLint f, GLsizei c), (m, f, c))
CORE_DRAW(void, glDrawElements, (GLenum m, GLsizei c, GLenum t, const GLvoid* i), (m, c, t, i))
CORE(void, glEnableClientState, (GLenum a), (a))
CORE(void, glEnd, (), ())
CORE(void, glFinish, (), ())
CORE(void, glFogf, (GLenum p, GLfloat v), (p, v))
CORE(void, glFogfv, (GLenum p, const GLfloat* v), (p, v))
CORE(void, glGenTextures, (GLsizei n, GLuint* t), (n, t))
CORE(GLenum, glGetError, (), ())
CORE(void, glGetFloatv, (GLenum p, GLfloat* v), (p, v))
CORE(void, glGetIntegerv, (GLenum p, GLint* v), (p, v))
CORE(const GLubyte*, glGetString, (GLenum n), (n))
CORE(void, glLoadIdentity, (), ())
CORE(void, glLoadMatrixf, (const GLfloat* m), (m))
CORE(void, glMatrixMode, (GLenum m), (m))
CORE(void, glMultMatrixf, (const GLfloat* m), (m))
CORE(void, glNormal3fv, (const GLfloat* v), (v))
CORE(void, glNormalPointer, (GLenum t, GLsizei d, const GLvoid* p), (t, d, p))
CORE(void, glPixelStorei, (GLenum p, GLint v), (p, v))
CORE(void, glPointSize, (GLfloat s), (s))
CORE(void, glPolygonMode, (GLenum f, GLenum m), (f, m))
CORE(void, glPolygonOffset, (GLfloat f, GLfloat u), (f, u))
CORE(void, glPopMatrix, (), ())
CORE(void, glPushMatrix, (), ())
CORE(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
CORE(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
CORE(void, glTexCoord2fv, (const GLfloat* v), (v))
CORE(void, glTexCoord2i, (GLint s, GLint t), (s, t))
CORE(void, glTexCoord4f, (GLfloat s, GLfloat t, GLfloat r, GLfloat q), (s, t, r, q))
CORE(void, glTexCoordPointer, (GLint n, GLenum t, GLsizei d, const GLvoid* p), (n, t, d, p))
CORE(void, glTexEnvf, (GLenum t, GLenum p, GLfloat v), (t, p, v))
CORE(void, glTexImage2D,
     (GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum y, const GLvoid* d),
     (t, l, i, w, h, b, f, y, d))
CORE(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))
CORE(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
CORE(void, glVertex2f, (GLfloat x, GLfloat y), (x, y))
CORE(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
CORE(void, glVertex3fv, (const GLfloat* v), (v))
CORE(void, glVertex3i, (GLint x, GLint y, GLint z), (x, y, z))
CORE(void, glVertexPointer, (GLint n, GLenum t, GLsizei d, const GLvoid* p), (n, t, d, p))
CORE(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))

// Enables decide the pass of the fragment count, so these two look inside.
extern "C" void GLAPIENTRY glEnable(GLenum cap) {
    static Counter& counter = Register("glEnable");
    static const auto real = Next<void(GLAPIENTRY*)(GLenum)>("glEnable");
    Count(counter);
    // The driver is called first; only the vertex-program capability affects the pass, so other
    // enables cost just the count.
    real(cap);
    if (cap == GL_VERTEX_PROGRAM_ARB) {
        vertexProgramsOn = true;
        // Turning programs on may change the pass name and so close the current fragment stretch.
        PassMayHaveChanged();
    }
}

extern "C" void GLAPIENTRY glDisable(GLenum cap) {
    static Counter& counter = Register("glDisable");
    static const auto real = Next<void(GLAPIENTRY*)(GLenum)>("glDisable");
    Count(counter);
    real(cap);
    if (cap == GL_VERTEX_PROGRAM_ARB) {
        // Off, the pass becomes fixed function regardless of the bound program.
        vertexProgramsOn = false;
        PassMayHaveChanged();
    }
}

// Extension entry points live in GLEW's table: each is swapped for a
// counting lambda that calls the driver's pointer kept beside it.
#define EXT_COUNTING(name, params, args, also)             \
    {                                                      \
        static Counter& counter = Register("gl" #name);    \
        static decltype(__glew##name) real = __glew##name; \
        if (real)                                          \
            __glew##name = [] params {                     \
                Count(counter);                            \
                also;                                      \
                return real args;                          \
            };                                             \
    }
// EXT wraps with no extra work, while EXT_DRAW also adds to the draw tally. The lambdas capture
// nothing and reach the block's statics instead, so they convert to GLEW's plain function
// pointers; a null GLEW pointer is left as it is.
#define EXT(name, params, args) EXT_COUNTING(name, params, args, )
#define EXT_DRAW(name, params, args) EXT_COUNTING(name, params, args, ++drawCalls)

namespace {

void SwapBufferAndArrayEntries() {
    // Each EXT line is its own block, with its own static counter and saved pointer.
    EXT(BindBufferARB, (GLenum t, GLuint b), (t, b))
    EXT(BufferDataARB, (GLenum t, GLsizeiptrARB s, const void* d, GLenum u), (t, s, d, u))
    EXT(DeleteBuffersARB, (GLsizei n, const GLuint* b), (n, b))
    EXT(GenBuffersARB, (GLsizei n, GLuint * b), (n, b))
    EXT(MapBufferARB, (GLenum t, GLenum a), (t, a))
    EXT(UnmapBufferARB, (GLenum t), (t))
    EXT(VertexAttribPointerARB, (GLuint i, GLint s, GLenum t, GLboolean n, GLsizei d, const void* p),
        (i, s, t, n, d, p))
    EXT(EnableVertexAttribArrayARB, (GLuint i), (i))
    EXT(DisableVertexAttribArrayARB, (GLuint i), (i))
    EXT_DRAW(DrawRangeElements, (GLenum m, GLuint s, GLuint e, GLsizei c, GLenum t, const void* i), (m, s, e, c, t, i))
    EXT_DRAW(DrawRangeElementsBaseVertex, (GLenum m, GLuint s, GLuint e, GLsizei c, GLenum t, const void* i, GLint b),
             (m, s, e, c, t, i, b))
    EXT_DRAW(DrawElementsBaseVertex, (GLenum m, GLsizei c, GLenum t, const void* i, GLint b), (m, c, t, i, b)) {
        // A patch's ranges share a base vertex; each new one is a patch.
        static Counter& counter = Register("glMultiDrawElementsBaseVertex");
        // Written out like EXT_DRAW, with a patch count added.
        static decltype(__glewMultiDrawElementsBaseVertex) real = __glewMultiDrawElementsBaseVertex;
        if (real)
            __glewMultiDrawElementsBaseVertex = [](GLenum m, const GLsizei* c, GLenum t, const void* const* i,
                                                   GLsizei n, const GLint* b) {
                Count(counter);
                ++drawCalls;
                // A new patch is counted at the first range and at each change of base vertex,
                // e.g. bases 0, 0, 0, 81, 81 give 2 patches.
                for (GLsizei k = 0; k < n; ++k)
                    if (k == 0 || b[k] != b[k - 1]) ++batchedPatches;
                real(m, c, t, i, n, b);
            };
    }
    EXT_DRAW(MultiDrawElements, (GLenum m, const GLsizei* c, GLenum t, const void* const* i, GLsizei n),
             (m, c, t, i, n))
}

void SwapProgramAndTextureEntries() {
    EXT(ActiveTexture, (GLenum u), (u))
    EXT(ClientActiveTexture, (GLenum u), (u))
    EXT(CompressedTexImage2DARB, (GLenum t, GLint l, GLenum f, GLsizei w, GLsizei h, GLint b, GLsizei s, const void* d),
        (t, l, f, w, h, b, s, d))
    EXT(DeleteProgramsARB, (GLsizei n, const GLuint* p), (n, p))
    EXT(GenProgramsARB, (GLsizei n, GLuint * p), (n, p))
    EXT(ProgramStringARB, (GLenum t, GLenum f, GLsizei l, const void* s), (t, f, l, s))
    EXT(PointParameterfARB, (GLenum p, GLfloat v), (p, v))
    EXT(PointParameterfvARB, (GLenum p, const GLfloat* v), (p, v)) {
        static Counter& counter = Register("glProgramLocalParameter4fARB");
        static decltype(__glewProgramLocalParameter4fARB) real = __glewProgramLocalParameter4fARB;
        __glewProgramLocalParameter4fARB = [](GLenum t, GLuint i, GLfloat x, GLfloat y, GLfloat z, GLfloat w) {
            Count(counter);
            // Local parameter 0 of the vertex program, set during the terrain pass, is a patch
            // origin; ReadGlCounts uses these only when no batched draws were seen.
            if (t == GL_VERTEX_PROGRAM_ARB && i == 0 && InTerrainPass()) ++patchOrigins;
            real(t, i, x, y, z, w);
        };
    }
    {
        static Counter& counter = Register("glBindProgramARB");
        static decltype(__glewBindProgramARB) real = __glewBindProgramARB;
        __glewBindProgramARB = [](GLenum t, GLuint p) {
            Count(counter);
            real(t, p);
            // Only vertex-program binds are tracked, and only after the driver has taken the bind.
            if (t != GL_VERTEX_PROGRAM_ARB) return;
            boundVertexProgram = p;
            PassMayHaveChanged();
        };
    }
}

}  // namespace

void InstallGlCounter() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The query pointers are saved before any swapping; BeginFragmentCount and EndFragmentCount
    // rely on them.
    realBeginQuery = __glewBeginQuery;
    realEndQuery = __glewEndQuery;
    SwapBufferAndArrayEntries();
    SwapProgramAndTextureEntries();
}

// Naming a program again replaces its pass name.
void NameVertexProgram(GLuint program, const std::string& pass) { programNames[program] = pass; }
void SetTerrainProgram(GLuint program) { terrainProgram = program; }

void ResetGlCounts() {
    // Counters stay registered; only their counts are zeroed.
    for (Counter* counter : Counters()) counter->calls = 0;
    drawCalls = 0;
    terrainPassCalls = 0;
    patchOrigins = 0;
    batchedPatches = 0;
}

GlCallCounts ReadGlCounts() {
    GlCallCounts counts;
    // The total sums every registered counter, core and extension alike.
    for (const Counter* counter : Counters()) counts.calls += counter->calls;
    counts.draws = drawCalls;
    counts.terrainPassCalls = terrainPassCalls;
    // Batched, an origin is a chunk's; patch by patch, a patch's.
    counts.patches = batchedPatches > 0 ? batchedPatches : patchOrigins;
    return counts;
}

std::vector<std::pair<std::string, int64_t>> GlCallsByName() {
    std::vector<std::pair<std::string, int64_t>> named;
    // Entry points not called since the reset are left out; std::sort is not stable, so ties come
    // in no set order.
    for (const Counter* counter : Counters())
        if (counter->calls) named.emplace_back(counter->name, counter->calls);
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return named;
}

void BeginFragmentCount() {
    countingFragments = true;
    // Last frame's stretches are cleared but the pooled queries kept, and the first stretch takes
    // the pass in effect now.
    stretches.clear();
    StartStretch();
}

std::vector<PassFragments> EndFragmentCount() {
    // Ends the last open stretch; reading GL_QUERY_RESULT below waits until each query's count is
    // ready.
    realEndQuery(GL_SAMPLES_PASSED);
    countingFragments = false;
    std::vector<PassFragments> passes;
    for (const Stretch& stretch : stretches) {
        GLuint samples = 0;
        glGetQueryObjectuiv(stretch.query, GL_QUERY_RESULT, &samples);
        // Stretches of the same pass merge in first-seen order, e.g. terrain, fixed function,
        // terrain gives two entries with terrain's samples summed.
        auto same =
            std::find_if(passes.begin(), passes.end(), [&](const PassFragments& p) { return p.pass == stretch.pass; });
        if (same == passes.end())
            passes.push_back({stretch.pass, int64_t(samples)});
        else
            same->samples += samples;
    }
    return passes;
}
