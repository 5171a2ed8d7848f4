/*
 * Saves camera views as keyframes appended to a text file, and reads a start view from a
 * command-line argument. KeepPose reads the keyframes already in the file and times the new one
 * kSecondsBetweenViews after the last. It rounds the pose to millimetres and millionths of a
 * degree and appends it in shortest text. KeepView then moves the camera onto that rounded pose,
 * so the camera matches what was written. ParseStartView accepts either one line of numbers or a
 * flight file whose first keyframe becomes the view.
 */
#include "app/saved_view.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/log.h"
#include "base/read_file.h"

namespace {

// The default file; SetViewsFile replaces it.
std::string viewsFile = "views.path";

// Rounded to whole parts (1000: millimetres of metres); a division of the
// whole number is the double nearest its decimal, whose shortest text is
// that decimal. + 0.0 turns -0 into 0.
double Rounded(double value, double parts) { return std::round(value * parts) / parts + 0.0; }

// The shortest text that reads back as the same double.
std::string Shortest(double value) {
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // and 32 characters hold any double's shortest form.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// The views already in the file; a missing file has none.
bool ReadKeptViews(const std::string& file, FlightPath& kept, std::string& text, std::string& error) {
    std::error_code code;
    // An error while checking leaves exists false, so such a file is treated as missing.
    if (!std::filesystem::exists(file, code)) return true;
    if (!ReadWholeFile(file.c_str(), text)) {
        error = file + ": could not be read";
        return false;
    }
    if (!ParseKeyframes(text, file, kept, error)) return false;
    // A latitude and longitude flight is refused, since the views here are written in metres.
    if (!kept.geodetic) return true;
    error = file + ": a flight in latitude and longitude; views are kept in metres";
    return false;
}

bool Append(const std::string& file, const std::string& before, const std::string& line) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    // A new or empty file first gets the header naming the columns.
    if (before.empty()) out << "# time x y z heading pitch roll\n";
    // Text not ending in a newline gets one, so that the new keyframe starts its own line.
    if (!before.empty() && before.back() != '\n') out << '\n';
    out << line;
    out.close();
    // A failure to open or to write shows up in the stream's state after close.
    return !out.fail();
}

// A first token that is a number makes the text a line of numbers.
bool StartsWithNumber(const std::string& text) {
    std::istringstream tokens(text);
    std::string first;
    if (!(tokens >> first)) return false;
    char* end = nullptr;
    std::strtod(first.c_str(), &end);
    // The whole token must be consumed: "-3" is a number, "12abc" is not.
    return end != first.c_str() && *end == '\0';
}

}  // namespace

void SetViewsFile(const std::string& file) { viewsFile = file; }
const std::string& ViewsFile() { return viewsFile; }

CameraKey KeptPose(const Matrix4& world, double time) {
    const CameraKey exact = PoseOfCameraWorld(world);
    // For example, x = 12.34567 m becomes 12.346, and heading 10.1234567 becomes 10.123457.
    constexpr double perMetre = 1e3, perDegree = 1e6;
    return {time,
            Rounded(exact.x, perMetre),
            Rounded(exact.y, perMetre),
            Rounded(exact.z, perMetre),
            Rounded(exact.heading, perDegree),
            Rounded(exact.pitch, perDegree),
            Rounded(exact.roll, perDegree)};
}

std::string KeyframeLine(const CameraKey& pose) {
    std::string line;
    for (double value : {pose.time, pose.x, pose.y, pose.z, pose.heading, pose.pitch, pose.roll})
        line += (line.empty() ? "" : " ") + Shortest(value);
    return line + "\n";
}

std::optional<CameraKey> KeepPose(const Matrix4& world, const std::string& file) {
    FlightPath kept;
    std::string text, error;
    if (!ReadKeptViews(file, kept, text, error)) {
        Console::PrintfLine(Console::kUncut, "ERROR: View not saved: %s\n", error.c_str());
        return std::nullopt;
    }
    // The first view gets time 0; each later one comes kSecondsBetweenViews after the last kept
    // one.
    const double time = kept.keys.empty() ? 0 : kept.keys.back().time + kSecondsBetweenViews;
    const CameraKey pose = KeptPose(world, time);
    if (!Append(file, text, KeyframeLine(pose))) {
        Console::PrintfLine(Console::kUncut, "ERROR: View not saved: %s could not be written\n", file.c_str());
        return std::nullopt;
    }
    // The number printed is that of the view just appended.
    Console::PrintfLine(Console::kUncut, "View %zu saved to %s\n", kept.keys.size() + 1, file.c_str());
    return pose;
}

void KeepView(Camera& camera, const std::string& file) {
    const std::optional<CameraKey> pose = KeepPose(camera.world, file);
    if (!pose) return;
    const Matrix4 world = CameraWorldOfPose(*pose);
    // The camera takes the rounded pose, so that it stands exactly where the file says; the planes
    // are updated either way.
    if (HoldsView(world)) camera.world = world;
    camera.UpdatePlanes();
}

bool ParseStartView(const std::string& text, CameraKey& pose, std::string& error) {
    std::string reason;
    if (StartsWithNumber(text)) {
        if (ParseCameraKey(text, pose, reason)) return true;
        error = "--view '" + text + "': " + reason;
        return false;
    }
    FlightPath path;
    // Text that does not start with a number is taken as the path of a flight file.
    if (!ReadFlightPath(text, path, reason)) {
        error = "--view " + reason;
        return false;
    }
    if (path.geodetic) {
        error = "--view " + text + ": a flight in latitude and longitude; a view is given in metres";
        return false;
    }
    // The view is the flight's first keyframe.
    pose = path.keys.front();
    return true;
}
