// ".glf" fonts: any bytes as the font file, then a text with every byte
// value, tabs, newlines and cut colour codes drawn with it.
#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/overlay.h"
#include "console/font.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string EveryCharacter() {
    std::string text;
    for (int c = 1; c < 256; ++c) text += char(c);
    return text + "\tend\n^ff8000colour^12";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz::StartViewer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string text = EveryCharacter();
    Font::Free();  // a replaced font keeps its texture; free it so runs do not pile them up
    Fuzz::WriteInput("fuzz_font.glf", data, size);
    Font::Load("fuzz_font.glf");
    BeginOverlay();
    Font::DrawText(text, 1, 1, 2, false);
    Font::DrawText(text, 99, 50, 3, true);
    EndOverlay();
    glFinish();
    return 0;
}
