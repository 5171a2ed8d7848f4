// The bitmap font of every text on screen, read from a ".glf" file.
#pragma once
#include <string>
#include <string_view>

namespace Font {
extern bool fontLoaded;

void Load(const char* path);
void Free();
// Draws in overlay units: size is the character height and line spacing.
// Understands "\n", "\t" and colour codes "^rrggbb". Takes a view so that
// per-frame texts are drawn without copies.
void DrawText(std::string_view text, float x, float y, float size, bool rightAlign);
}  // namespace Font
