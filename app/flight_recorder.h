// A recorded flight: instead of the interactive loop, the camera follows a
// flight path over the streamed land; each frame is drawn off screen at the
// requested size until the land is at rest (so the picture depends on the
// land and the view alone), written as DIR/frame_00001.png and on, and
// ffmpeg, when installed, makes DIR/flight.mp4 of them.
#pragma once
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/flight_path.h"

// Makes the frames' folder when missing; false with one line of reason.
bool PrepareRecordFolder(const std::string& folder, std::string& error);

// Records the flight over the current terrain's land, saying each frame in
// the console and on standard output. Returns the exit code: 0 when every
// frame (and the video, when ffmpeg is installed) was written, else 1.
int RecordFlight(const FlightPath& path, const RecordOptions& options);

// Puts the main camera at the path's pose `seconds` after its start (the
// last pose after its end).
void PlaceCameraOnPath(const FlightPath& path, double seconds);

// DIR/frame_00001.png for the first frame.
std::string FramePath(const std::string& folder, int frame);
// ffmpeg's argument vector that encodes the frames as DIR/flight.mp4.
std::vector<std::string> VideoEncoderArguments(const RecordOptions& options, int frames);
