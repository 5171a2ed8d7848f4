// Kept views: the camera's pose appended to a file of views as one keyframe
// of a flight (app/flight_path.h), which --path records and --view starts
// at; and the start view read back from such a line or file.
#pragma once
#include <optional>
#include <string>

#include "app/camera.h"
#include "app/flight_path.h"

// Seconds between the keyframes of kept views, so that the file flies from
// one view to the next.
constexpr double kSecondsBetweenViews = 5;

// The file CamKeepView appends to.
void SetViewsFile(const std::string& file);
const std::string& ViewsFile();

// The pose of a camera, rounded to a millimetre and a millionth of a
// degree: its line stays short and reads back as the same numbers.
CameraKey KeptPose(const Matrix4& world, double time);
// A pose as a keyframe line with a newline, in the fewest digits that read
// back as the same numbers.
std::string KeyframeLine(const CameraKey& pose);

// Appends the pose of a world matrix to the file (made when missing) as
// its next keyframe, kSecondsBetweenViews after the last one, and returns
// the pose written. Says "View N saved to FILE", or one ERROR line, writing
// nothing and returning none, for a file that is no flight file in metres
// or cannot be written.
std::optional<CameraKey> KeepPose(const Matrix4& world, const std::string& file);
// KeepPose of the camera's view, the camera placed at exactly the pose
// written: a recording of the file then shows what the window shows.
void KeepView(Camera& camera, const std::string& file);

// --view's value: a line of seven numbers (time x y z heading pitch roll;
// the time is not used), or a flight file whose first keyframe is the view.
// False with one line of reason.
bool ParseStartView(const std::string& text, CameraKey& pose, std::string& error);
