// "ani.dds", the animation strip of the demonstration scene's sprite: frames
// of 128 × 69 texels stacked in one column of a 128 × 2048 atlas, frame k
// starting at row 69·k; the rows below the last frame are unused.
#pragma once

constexpr int kAnimationFrames = 29;
constexpr int kAnimationFrameWidth = 128;
constexpr int kAnimationFrameHeight = 69;
constexpr int kAnimationAtlasWidth = 128;
constexpr int kAnimationAtlasHeight = 2048;
