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
constexpr int kCapabilityCount = 7;
GLenum CapabilityEnum(Capability capability);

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
    float color[4] = {1, 0, 0, 0};
    bool capabilityEnabled[kCapabilityCount] = {};
};
State& GetState();

void Init();
void BindTexture(GLuint texture, GLuint unit);
GLuint LoadTexture(const char* name, bool mipmaps, GLenum wrap);
void ReleaseTexture(GLuint texture);
GLuint LoadProgram(const char* name);

void EnableTexture2D();
void DisableTexture2D();
void EnableBlend();
void DisableBlend();
void SetBlendFunc(GLenum source, GLenum destination);
void EnableFragmentProgram();
void DisableFragmentProgram();
void BindFragmentProgram(GLuint program);
void Enable(Capability capability);
void Disable(Capability capability);

}  // namespace MaterialManager

void SetColor(float r, float g, float b, float a);
