#include "app/flight_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(FlightRecorder, NumbersFramesFromOne) {
    EXPECT_EQ(FramePath("out", 0), "out/frame_00001.png");
    EXPECT_EQ(FramePath("/tmp/out/", 41), "/tmp/out/frame_00042.png");
}

// The value that follows an option in the argument vector.
std::string After(const std::vector<std::string>& arguments, const std::string& option) {
    const auto it = std::find(arguments.begin(), arguments.end(), option);
    return it == arguments.end() || it + 1 == arguments.end() ? "" : *(it + 1);
}

TEST(FlightRecorder, EncodesExactlyTheFlightsFramesAtItsRate) {
    RecordOptions options;
    options.folder = "/tmp/100% flight";
    options.fps = 12;
    const std::vector<std::string> arguments = VideoEncoderArguments(options, 37);
    EXPECT_EQ(arguments.front(), "ffmpeg");
    // The folder's own "%" is no number pattern; a space needs no quoting
    // with no shell in between.
    EXPECT_EQ(After(arguments, "-i"), "/tmp/100%% flight/frame_%05d.png");
    EXPECT_EQ(arguments.back(), "/tmp/100% flight/flight.mp4");
    EXPECT_EQ(After(arguments, "-frames:v"), "37");  // no frame a longer flight left behind
    EXPECT_EQ(After(arguments, "-framerate"), "12");
    EXPECT_EQ(After(arguments, "-r"), "12");
    EXPECT_EQ(After(arguments, "-start_number"), "1");
    EXPECT_EQ(After(arguments, "-pix_fmt"), "yuv420p");
    EXPECT_EQ(After(arguments, "-c:v"), "libx264");
}

}  // namespace
