/*
 * Reads a camera flight from text and samples it at any time. Each line holds seven numbers (time
 * x y z heading pitch roll), and a '#' starts a comment. A header line before the first keyframe
 * marks the path as geodetic, with x and y as latitude and longitude. ParseKeyframes checks each
 * line for its count, finite numbers, a time range and strictly rising times; ParseFlightPath also
 * demands one keyframe, and ReadFlightPath reads the file first. SampleFlightPath interpolates
 * each component on its own by cubic Hermite, with angles unwrapped to short turns.
 * CameraWorldOfPose and PoseOfCameraWorld convert between a pose and the columns of a world
 * matrix.
 */
#include "app/flight_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "base/quoted_text.h"
#include "base/read_file.h"

namespace {

constexpr int kNumbersPerKey = 7;
constexpr double kRadiansPerDegree = M_PI / 180.0;
// A day: longer flights are typing mistakes, and at the highest frame rate
// the frame count stays far inside an int.
constexpr double kLatestTime = 86400;

// Gives "name:line: reason", for example "flight.path:3: time 5 is not after the previous
// keyframe's 7".
std::string LineError(const std::string& fileName, int line, const std::string& reason) {
    return fileName + ":" + std::to_string(line) + ": " + reason;
}

// A whole token as a finite number, else the reason it is not one.
bool ParseNumber(const std::string& token, double& value, std::string& reason) {
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    // No digits leaves end at the start, and trailing characters such as "1.5x" leave *end
    // nonzero; both are rejected.
    if (end == token.c_str() || *end != '\0') {
        reason = QuotedText(token, '\'') + " is not a number";
        return false;
    }
    // strtod turns "inf", "nan" or an overflowing "1e999" into a non-finite value, and this check
    // rejects it.
    if (!std::isfinite(value)) {
        reason = QuotedText(token, '\'') + " is not a finite number";
        return false;
    }
    return true;
}

std::string CountReason(size_t found) {
    return "expected 7 numbers (time x y z heading pitch roll), found " + std::to_string(found);
}

// The numbers of one line with its comment cut off; empty for a blank line.
bool ParseLine(const std::string& line, std::vector<double>& numbers, std::string& reason) {
    // Everything from the first '#' is dropped, so a line that is only a comment reads as blank.
    std::istringstream tokens(line.substr(0, line.find('#')));
    std::string token;
    numbers.clear();
    while (tokens >> token) {
        double value = 0;
        if (!ParseNumber(token, value, reason)) return false;
        numbers.push_back(value);
    }
    // A line must hold none or exactly seven numbers; six gives "expected 7 numbers …, found 6".
    if (numbers.empty() || numbers.size() == kNumbersPerKey) return true;
    reason = CountReason(numbers.size());
    return false;
}

// Four neighbouring keyframes' values of one component around the segment
// from b to c, and their times.
struct Span {
    double value[4];
    double time[4];
};

// Angles continued from the segment's start, so that each step between
// neighbours is the short turn.
void Unwrap(Span& span) {
    // For example, with value[1] = 350 and value[2] = 10, ShortTurn gives 20 and value[2] becomes
    // 370, so the segment turns 20 degrees instead of 340; the results are not brought back into
    // 0–360.
    span.value[0] = span.value[1] - ShortTurn(span.value[0], span.value[1]);
    span.value[2] = span.value[1] + ShortTurn(span.value[1], span.value[2]);
    span.value[3] = span.value[2] + ShortTurn(span.value[2], span.value[3]);
}

// Cubic Hermite between value[1] and value[2] with Catmull-Rom tangents
// for uneven times; at the path's ends a neighbour is the keyframe itself.
double Hermite(const Span& span, double time) {
    const double* v = span.value;
    const double* t = span.time;
    const double length = t[2] - t[1];
    // s runs from 0 at t[1] to 1 at t[2]; length is above zero because the parser keeps keyframe
    // times strictly rising.
    const double s = (time - t[1]) / length;
    // At a path's end the repeated keyframe keeps both divisors equal to the segment's length,
    // never zero. With times 0,1,2,3, values 0,10,20,30 and time 1.5, both slopes are 10 and the
    // sum is 5+1.25+10-1.25 = 15.
    const double startSlope = (v[2] - v[0]) / (t[2] - t[0]);
    const double endSlope = (v[3] - v[1]) / (t[3] - t[1]);
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * v[1] + (s3 - 2 * s2 + s) * length * startSlope + (-2 * s3 + 3 * s2) * v[2] +
           (s3 - s2) * length * endSlope;
}

// The header alone on its line, but for a comment.
bool IsGeodeticHeader(const std::string& line) {
    std::istringstream tokens(line.substr(0, line.find('#')));
    std::string word, more;
    // Only one word may stand before any comment; "header extra" is not the header.
    return tokens >> word && word == kGeodeticHeader && !(tokens >> more);
}

// A geodetic keyframe's latitude and longitude lie on the Earth.
bool OnTheEarth(const std::vector<double>& numbers, std::string& reason) {
    // Runs only after ParseLine has succeeded, so the vector holds 0 or 7 numbers and indices 1
    // and 2 exist; a blank line passes.
    if (numbers.empty() || (std::fabs(numbers[1]) <= 90 && std::fabs(numbers[2]) <= 180)) return true;
    std::ostringstream message;
    message << "latitude " << numbers[1] << " and longitude " << numbers[2]
            << " are not on the Earth: latitude runs from -90 to 90, longitude from -180 to 180";
    reason = message.str();
    return false;
}

}  // namespace

double ShortTurn(double a, double b) {
    // Gives the signed turn from a to b in (-180, 180]: a = 170, b = -170 gives fmod(-340) = -340,
    // then +360 = 20; a = 0, b = 540 gives 180.
    double d = std::fmod(b - a, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

bool ParseCameraKey(const std::string& line, CameraKey& key, std::string& reason) {
    std::vector<double> n;
    if (!ParseLine(line, n, reason)) return false;
    // A blank or comment-only line is an error here, though a file may contain such lines.
    if (n.empty()) {
        reason = CountReason(0);
        return false;
    }
    key = {n[0], n[1], n[2], n[3], n[4], n[5], n[6]};
    return true;
}

bool ParseKeyframes(const std::string& text, const std::string& fileName, FlightPath& path, std::string& error) {
    path.keys.clear();
    path.geodetic = false;
    std::istringstream lines(text);
    std::string line, reason;
    std::vector<double> n;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The header counts only before the first keyframe and only once; blank and comment lines
        // may precede it.
        if (path.keys.empty() && !path.geodetic && IsGeodeticHeader(line)) {
            path.geodetic = true;
            continue;
        }
        if (!ParseLine(line, n, reason) || (path.geodetic && !OnTheEarth(n, reason))) {
            // On failure the path keeps the keyframes read before the bad line.
            error = LineError(fileName, number, reason);
            return false;
        }
        if (n.empty()) continue;
        if (!(n[0] >= 0 && n[0] <= kLatestTime)) {
            std::ostringstream message;
            message << "time " << n[0] << " is out of range: a flight's times run from 0 to " << kLatestTime
                    << " seconds (a day)";
            error = LineError(fileName, number, message.str());
            return false;
        }
        // Equal times are rejected too, which keeps every Hermite segment longer than zero.
        if (!path.keys.empty() && n[0] <= path.keys.back().time) {
            std::ostringstream message;
            message << "time " << n[0] << " is not after the previous keyframe's " << path.keys.back().time;
            error = LineError(fileName, number, message.str());
            return false;
        }
        path.keys.push_back({n[0], n[1], n[2], n[3], n[4], n[5], n[6]});
    }
    return true;
}

bool ParseFlightPath(const std::string& text, const std::string& fileName, FlightPath& path, std::string& error) {
    if (!ParseKeyframes(text, fileName, path, error)) return false;
    // An empty file, or one with only comments and blank lines, is an error.
    if (!path.keys.empty()) return true;
    error = fileName + ": no keyframe (lines of time x y z heading pitch roll)";
    return false;
}

bool ReadFlightPath(const std::string& fileName, FlightPath& path, std::string& error) {
    std::string text;
    if (ReadWholeFile(fileName.c_str(), text)) return ParseFlightPath(text, fileName, path, error);
    error = fileName + ": could not be read";
    return false;
}

// Needs at least one keyframe, which ParseFlightPath ensures.
double FlightDuration(const FlightPath& path) { return path.keys.back().time - path.keys.front().time; }

int FlightFrameCount(const FlightPath& path, int fps) {
    // A duration of whole frames must not lose its last one to rounding.
    return int(std::floor(FlightDuration(path) * fps + 1e-9)) + 1;
}

CameraKey SampleFlightPath(const FlightPath& path, double time) {
    const std::vector<CameraKey>& keys = path.keys;
    // Before the first keyframe or after the last, the pose holds still at that end.
    if (keys.size() == 1 || time <= keys.front().time) return keys.front();
    if (time >= keys.back().time) return keys.back();
    // b is the last keyframe at or before time; because time lies strictly inside the path, b + 1
    // exists. With times 0, 2, 5 and time 3, upper_bound gives 2, so b = 1 and k holds keys 0, 1,
    // 2, 2.
    const size_t b = size_t(std::upper_bound(keys.begin(), keys.end(), time,
                                             [](double t, const CameraKey& key) { return t < key.time; }) -
                            keys.begin()) -
                     1;
    const CameraKey* k[4] = {&keys[b == 0 ? 0 : b - 1], &keys[b], &keys[b + 1],
                             &keys[std::min(b + 2, keys.size() - 1)]};
    auto sample = [&](double CameraKey::*component, bool angle) {
        Span span;
        for (int i = 0; i < 4; ++i) {
            span.value[i] = k[i]->*component;
            span.time[i] = k[i]->time;
        }
        if (angle) Unwrap(span);
        return Hermite(span, time);
    };
    CameraKey pose;
    pose.time = time;
    pose.x = sample(&CameraKey::x, false);
    // y is unwrapped only on a geodetic path, where it is the longitude.
    pose.y = sample(&CameraKey::y, path.geodetic);
    pose.z = sample(&CameraKey::z, false);
    pose.heading = sample(&CameraKey::heading, true);
    pose.pitch = sample(&CameraKey::pitch, true);
    pose.roll = sample(&CameraKey::roll, true);
    return pose;
}

Matrix4 CameraWorldOfPose(const CameraKey& pose) {
    const double h = pose.heading * kRadiansPerDegree, p = pose.pitch * kRadiansPerDegree;
    const double r = pose.roll * kRadiansPerDegree;
    // Heading turns clockwise from +z toward +x, and pitch lifts forward toward +y. For heading 90
    // and pitch 0, forward is (1,0,0), level is (0,0,-1) and up comes to (0,1,0).
    const Vector3 forward{float(std::sin(h) * std::cos(p)), float(std::sin(p)), float(std::cos(h) * std::cos(p))};
    const Vector3 level{float(std::cos(h)), 0, float(-std::sin(h))};
    const Vector3 up = Cross(forward, level);
    const float c = float(std::cos(r)), s = float(std::sin(r));
    const Vector3 axes[4] = {
        c * level - s * up, s * level + c * up, forward, {float(pose.x), float(pose.y), float(pose.z)}};
    // Columns 0–3 hold right, up, forward and position; zero-initialising leaves the bottom row 0
    // 0 0, and the corner is then set to 1.
    Matrix4 world{};
    for (int column = 0; column < 4; ++column) {
        world.m[column * 4 + 0] = axes[column].x;
        world.m[column * 4 + 1] = axes[column].y;
        world.m[column * 4 + 2] = axes[column].z;
    }
    world.m[15] = 1;
    return world;
}

// The inverse of CameraWorldOfPose, from the right and forward columns, up to the float precision
// the matrix keeps.
CameraKey PoseOfCameraWorld(const Matrix4& world) {
    const double rx = world.m[0], ry = world.m[1], rz = world.m[2];
    const double fx = world.m[8], fy = world.m[9], fz = world.m[10];
    CameraKey pose;
    pose.x = world.m[12];
    pose.y = world.m[13];
    pose.z = world.m[14];
    const double h = std::atan2(fx, fz), level = std::hypot(fx, fz);
    pose.heading = h / kRadiansPerDegree;
    pose.pitch = std::atan2(fy, level) / kRadiansPerDegree;
    // The right axis of the unrolled pose is level; the roll turns it toward
    // the unrolled up axis, forward x level.
    const double lx = std::cos(h), lz = -std::sin(h);
    const double length = std::hypot(level, fy);
    const double ux = fy * lz / length, uy = (fz * lx - fx * lz) / length, uz = -fy * lx / length;
    // The right axis is cos(roll)·level − sin(roll)·up, so its dot with level gives the cosine and
    // minus its dot with up gives the sine.
    pose.roll = std::atan2(-(rx * ux + ry * uy + rz * uz), rx * lx + rz * lz) / kRadiansPerDegree;
    return pose;
}
