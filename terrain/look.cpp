/*
 * Fills a TerrainLook record with program and texture names from the data files, and gives
 * textures back. Land programs are always reloaded, streamed land's only while their names are
 * still 0. A map build loads the textures and the water's programs. ReleaseMapTextures later
 * returns four of those textures and zeroes their names. SetBaseMap swaps the base map alone.
 */
#include "terrain/look.h"

#include "formats/data_files.h"
#include "resources/material_manager.h"
#include "resources/shader_program.h"

void LoadLandPrograms(TerrainLook& look) {
    look.terrainVertexProgram = ShaderProgram::Load(kTerrainVertexProgramFile);
    look.terrainFragmentProgram = MaterialManager::LoadProgram(kTerrainFragmentProgramFile);
}

void LoadStreamedLandPrograms(TerrainLook& look) {
    // Each program is loaded only while its name is 0, so a second call keeps the names already
    // held.
    if (!look.landVertexProgram) look.landVertexProgram = ShaderProgram::Load(kLandVertexProgramFile);
    if (!look.landGlobeVertexProgram) look.landGlobeVertexProgram = ShaderProgram::Load(kLandGlobeVertexProgramFile);
    if (!look.landFragmentProgram) look.landFragmentProgram = MaterialManager::LoadProgram(kLandFragmentProgramFile);
}

void LoadMapLook(TerrainLook& look) {
    look.baseMap = MaterialManager::LoadTexture(kBaseMapFile, false, GL_CLAMP_TO_EDGE);
    look.blendMap = MaterialManager::LoadTexture(kBlendMapFile, false, GL_CLAMP_TO_EDGE);
    // The detail map is the one texture loaded with repeat wrapping, so it can tile across the
    // land; every other map is clamped at its edges.
    look.detailMap = MaterialManager::LoadTexture(kDetailMapFile, true, GL_REPEAT);
    look.sphereTexture = MaterialManager::LoadTexture(kSphereFile, false, GL_CLAMP_TO_EDGE);
    look.skyCubeMap = MaterialManager::LoadTexture(kSkyFile, false, GL_CLAMP_TO_EDGE);
    look.normalMap = MaterialManager::LoadTexture(kWaterNormalFile, false, GL_CLAMP_TO_EDGE);
    look.waterFragmentProgram = MaterialManager::LoadProgram(kWaterFragmentProgramFile);
    look.waterVertexProgram = ShaderProgram::Load(kWaterVertexProgramFile);
}

void ReleaseMapTextures(TerrainLook& look) {
    // Only the base, blend, detail and sky textures are returned, each name set to 0 whether or
    // not it was loaded; the water programs keep their names too.
    for (GLuint* texture : {&look.baseMap, &look.blendMap, &look.detailMap, &look.skyCubeMap}) {
        if (*texture) MaterialManager::ReleaseTexture(*texture);
        *texture = 0;
    }
}

void SetBaseMap(TerrainLook& look, const char* fileName) {
    // The old base map is returned before the new one is loaded, so the record never holds two
    // base maps.
    MaterialManager::ReleaseTexture(look.baseMap);
    look.baseMap = MaterialManager::LoadTexture(fileName, false, GL_CLAMP_TO_EDGE);
}
