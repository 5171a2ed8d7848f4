// The bitmap font of every text on screen, read from a ".glf" file.
#pragma once
#include <string>

namespace Font {
extern bool fontLoaded;

void Load(const char* path);
void Free();
// Draws in overlay units: size is the character height and line spacing.
// Understands "\n", "\t" and colour codes "^rrggbb".
void DrawText(std::string text, float x, float y, float size, bool rightAlign);
}  // namespace Font
