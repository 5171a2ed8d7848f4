// How land looks: the programs and textures every source of land is drawn
// with, and with which the sky and the water around it are drawn. Textures
// and programs belong to the material manager's caches and the program
// caches; this record only holds their names.
#pragma once
#include <GL/glew.h>

struct TerrainLook {
    GLuint terrainVertexProgram = 0, terrainFragmentProgram = 0;
    GLuint landVertexProgram = 0, landFragmentProgram = 0;  // streamed land's, loaded with it
    GLuint landGlobeVertexProgram = 0;                      // streamed land's on the globe
    GLuint waterFragmentProgram = 0, waterVertexProgram = 0;
    GLuint baseMap = 0, blendMap = 0, sphereTexture = 0, detailMap = 0, normalMap = 0, skyCubeMap = 0;
};

// The land's programs, loaded once when the terrain is made.
void LoadLandPrograms(TerrainLook& look);
// Streamed land's programs, loaded when land is first opened.
void LoadStreamedLandPrograms(TerrainLook& look);
// The textures and the water's programs, loaded by every map build; a file
// that fails leaves name 0.
void LoadMapLook(TerrainLook& look);
// Gives back the textures a build loaded. The sphere and normal textures
// stay cached: the next build gets the same names back.
void ReleaseMapTextures(TerrainLook& look);
void SetBaseMap(TerrainLook& look, const char* fileName);
