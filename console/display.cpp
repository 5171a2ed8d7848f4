// The console panel: background, the newest complete log lines (or older
// ones when scrolled back) and the input line with its parameter hints.
#include <GL/glew.h>

#include "console/console.h"
#include "console/font.h"
#include "formats/data_files.h"
#include "resources/material_manager.h"
#include "resources/overlay_batch.h"

namespace Console {

namespace {

constexpr float kTextSize = 2;
constexpr float kTextX = 2;
constexpr float kFirstRowY = 2;
constexpr float kInputLineY = 92;  // its text starts with a newline: the line shows at 94

constexpr OverlayBatch::Rect kPanel{1, 1, 99, 99};

void DrawBackground(uint32_t texture) {
    if (texture != 0) {
        SetColor(1, 1, 1, 0.8f);
        OverlayBatch::AddTexturedQuad(kPanel, texture, {0, 0, 1, 1});
    } else {
        SetColor(0, 0.1f, 0.3f, 0.8f);
        OverlayBatch::AddQuad(kPanel);
    }
    SetColor(0.2f, 0.8f, 1.0f, 1.0f);
}

// Text starting at the window's right edge is never seen.
constexpr float kVisibleRight = 100;

// Only the visible start of each line is drawn, whatever its length; a
// colour code further on still colours the rows below, as it would if the
// whole line were drawn.
void DrawLog(const Log& s, uint32_t scrollOffset) {
    int first = int(s.currentLine) - int(scrollOffset) - kVisibleLines;
    if (first < 0) first += kLogLines;
    for (int row = 0; row < kVisibleLines; ++row) {
        const int index = (first + row) % kLogLines;
        const std::string& line = s.lines[index];
        const bool cut = Font::DrawTextClipped(line, kTextX, kFirstRowY + kTextSize * row, kTextSize, kVisibleRight);
        if (cut && s.lineColorCode[index] != 0)
            Font::ApplyColorCode(std::string_view(line).substr(s.lineColorCode[index], 6));
    }
}

void BuildInputLine(const State& s, std::string& line) {
    line = "\n";
    line += s.prompt;
    line += s.typedName;
    for (int i = 0; i <= s.paramIndex; ++i) {
        line += ' ';
        line += s.paramValues[i];
    }
    const Command* command = s.currentNode->command;
    const int paramCount = command != nullptr ? int(command->params.size()) : 0;
    if (s.paramIndex < 0 || s.paramIndex < paramCount) line += '_';
    if (s.paramIndex < 0) return;
    line += "^00ff00";
    for (int h = s.paramIndex; h < paramCount; ++h) {
        if (h == s.paramIndex + 1) line += "^00aa00";
        line += '<';
        line += command->params[h].name;
        line += '>';
    }
}

void LoadBackground() {
    GetState().backgroundTexture = MaterialManager::LoadTexture(kConsoleBackgroundFile, false, GL_CLAMP_TO_EDGE);
}

}  // namespace

void Init() { LoadBackground(); }

void RetryMissingBackground() {
    if (GetState().backgroundTexture == 0) LoadBackground();
}

void Draw() {
    const State& s = GetState();
    DrawBackground(s.backgroundTexture);
    DrawLog(GetLog(), s.scrollOffset);
    static std::string inputLine;  // keeps its capacity from frame to frame
    BuildInputLine(s, inputLine);
    // Nothing drawn after the input line takes its colour: its hints may be
    // skipped with the rest of a long line.
    Font::DrawTextClipped(inputLine, kTextX, kInputLineY, kTextSize, kVisibleRight);
    SetColor(1, 1, 1, 1);
    // With what the overlay collected before it, under its caller's matrices.
    OverlayBatch::Draw();
}

}  // namespace Console
