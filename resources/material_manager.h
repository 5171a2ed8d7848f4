// Owner of image textures and the cache of render states every renderer
// goes through: an OpenGL call is issued only when a state really changes.
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace MaterialManager {

// The other switches the passes turn on and off around their drawing. Each
// is recorded as off at first, as a new OpenGL context starts.
enum class Capability { DepthTest, CullFace, CubeMap, VertexProgram, AlphaTest, PointSprite, PolygonOffsetFill };

// Each switch with its OpenGL name, its name in messages, and whether the
// frame's baseline between passes has it on (depth-tested, back-face-culled
// 3D drawing; everything else off). In the order of Capability.
struct CapabilitySpec {
    Capability capability;
    GLenum glName;
    const char* name;
    bool inBaseline;
};
inline constexpr CapabilitySpec kCapabilities[] = {
    {Capability::DepthTest, GL_DEPTH_TEST, "depth test", true},
    {Capability::CullFace, GL_CULL_FACE, "face culling", true},
    {Capability::CubeMap, GL_TEXTURE_CUBE_MAP, "cube map", false},
    {Capability::VertexProgram, GL_VERTEX_PROGRAM_ARB, "vertex program", false},
    {Capability::AlphaTest, GL_ALPHA_TEST, "alpha test", false},
    {Capability::PointSprite, GL_POINT_SPRITE_ARB, "point sprites", false},
    {Capability::PolygonOffsetFill, GL_POLYGON_OFFSET_FILL, "polygon offset", false},
};
constexpr int kCapabilityCount = sizeof kCapabilities / sizeof kCapabilities[0];
constexpr bool CapabilitiesInOrder() {
    for (int i = 0; i < kCapabilityCount; ++i)
        if (static_cast<int>(kCapabilities[i].capability) != i) return false;
    return true;
}
static_assert(CapabilitiesInOrder(), "kCapabilities lists every switch in the order of Capability");

struct State {
    std::map<std::string, GLuint> textures;  // file name -> texture
    std::map<GLuint, int> holders;           // texture -> loads not yet released
    std::map<std::string, GLuint> programs;  // file name -> program (LoadProgram)
    GLint maxTextureUnits = 0;
    std::vector<GLuint> unitTable;
    bool texture2DEnabled = true;  // true so that Init issues the disable
    bool fragmentProgramEnabled = false;
    bool blendEnabled = false;
    GLenum blendSource = 0, blendDestination = 0;
    GLuint boundFragmentProgram = 0;
    GLuint boundVertexProgram = 0;
    float color[4] = {1, 0, 0, 0};
    bool capabilityEnabled[kCapabilityCount] = {};
    // The depth and polygon states as a new OpenGL context starts.
    GLenum depthFunction = GL_LESS;
    float depthNear = 0, depthFar = 1;
    bool depthWrites = true;
    GLenum polygonMode = GL_FILL;
};
State& GetState();

void Init();
void BindTexture(GLuint texture, GLuint unit);
GLuint LoadTexture(const char* name, bool mipmaps, GLenum wrap);
void ReleaseTexture(GLuint texture);
// Deletes a texture made outside the cache (streamed land's), forgetting it
// wherever it is recorded as bound.
void DeleteTexture(GLuint texture);
GLuint LoadProgram(const char* name);

void EnableTexture2D();
void DisableTexture2D();
void EnableBlend();
void DisableBlend();
void SetBlendFunc(GLenum source, GLenum destination);
void EnableFragmentProgram();
void DisableFragmentProgram();
void BindFragmentProgram(GLuint program);
// Binds a vertex program unless it is bound already; switching vertex
// programs on stays with Enable(Capability::VertexProgram).
void BindVertexProgram(GLuint program);
void Enable(Capability capability);
void Disable(Capability capability);
void SetDepthFunction(GLenum function);
void SetDepthRange(float nearValue, float farValue);
void SetDepthWrites(bool enabled);
void SetPolygonMode(GLenum mode);  // front and back faces alike

}  // namespace MaterialManager

// Takes r, g, b, a into color as SetColor takes them into the current
// colour; true when color changed. For colours sent by array, not one by one.
bool MergeColor(float color[4], float r, float g, float b, float a);
void SetColor(float r, float g, float b, float a);
