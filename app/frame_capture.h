// Reading back the picture OpenGL drew and writing it as a PNG: the frames
// of a recorded flight and the screenshot key's pictures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Red, green and blue bytes, the top row first, as image files hold them.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The lower-left width x height pixels of the current read buffer.
Picture ReadPicture(int width, int height);
bool WritePng(const std::string& path, const Picture& picture);

// screenshot-0001.png, -0002 and on: the first name no file in the working
// folder has.
std::string FreeScreenshotName();
// Saves the window's picture as the next swap shows it under the first free
// name, with one console line (or an ERROR line).
void SaveScreenshot();
