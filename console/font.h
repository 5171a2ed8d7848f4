// The bitmap font of every text on screen, read from a ".glf" file. The one
// font is a record in font.cpp.
#pragma once
#include <string>
#include <string_view>

namespace Font {
bool Loaded();  // until a font loads, texts draw nothing

void Load(const char* path);
void Free();
// Draws in overlay units: size is the character height and line spacing.
// Understands "\n", "\t" and colour codes "^rrggbb". Takes a view so that
// per-frame texts are drawn without copies. The glyphs go into the overlay's
// batch (resources/overlay_batch.h) and reach the window when it is drawn.
void DrawText(std::string_view text, float x, float y, float size, bool rightAlign);
// DrawText, left-aligned, for text that may run far past the screen: a
// character that would start at or beyond x = right is not drawn and the
// rest of its line, colour codes included, is skipped unread, so the cost
// follows what is visible. True when something was skipped.
bool DrawTextClipped(std::string_view text, float x, float y, float size, float right);
// DrawText, left-aligned, without colour codes: a '^' is drawn as itself,
// as key names need.
void DrawPlainText(std::string_view text, float x, float y, float size);
// Sets the OpenGL colour named by the six digits of a colour code.
void ApplyColorCode(std::string_view digits);
}  // namespace Font
