#include "app/shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "app/config.h"
#include "app/input.h"

namespace {

TEST(Shell, MissingConfigurationEndsTheViewerWithZero) {
    char folder[] = "/tmp/quadscape-noconfig-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char oldDirectory[4096];
    ASSERT_NE(getcwd(oldDirectory, sizeof oldDirectory), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    RecordKey(65, true);

    testing::internal::CaptureStdout();
    const int code = RunViewer();
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(oldDirectory), 0);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "Could not read configuration file, run config.exe!\n");
    EXPECT_EQ(GetInput().KeyStates[65], 0);  // the key states were cleared first
    EXPECT_TRUE(ConfigTable::Entries().empty());
}

}  // namespace
