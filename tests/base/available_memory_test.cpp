// What the process may still get: the readers of the proc and cgroup files,
// and the limits and budget that bound it.
#include "base/available_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

TEST(AvailableMemoryTest, ReadsTheFieldsOfProcFilesAndCgroupLimits) {
    const std::string meminfo =
        "MemTotal:       24683520 kB\nMemFree:        22343336 kB\nMemAvailable:   23694464 kB\n";
    EXPECT_EQ(MeminfoBytes(meminfo, "MemAvailable:"), 23694464LL * 1024);
    EXPECT_EQ(MeminfoBytes(meminfo, "SwapFree:"), -1);
    const std::string status = "Name:\tquadscape\nVmPeak:\t  813472 kB\nVmSize:\t  765272 kB\nVmData:\t 1024 kB\n";
    EXPECT_EQ(StatusBytes(status, "VmSize:"), 765272LL * 1024);
    EXPECT_EQ(StatusBytes(status, "VmData:"), 1024LL * 1024);
    // A field name inside another line's value does not count.
    EXPECT_EQ(StatusBytes("Name:\tVmSize: 5 kB\n", "VmSize:"), -1);
    EXPECT_EQ(CgroupBytes("max\n"), INT64_MAX);
    EXPECT_EQ(CgroupBytes("9223372036854771712\n"), INT64_MAX);
    EXPECT_EQ(CgroupBytes("536870912\n"), 536870912);
    EXPECT_EQ(CgroupBytes(""), -1);
}

// What a child process finds available with a limit of extraBytes above
// what it uses (the test's own limits stay as they are).
int64_t AvailableUnderLimit(int resource, int64_t extraBytes, const char* usedField) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -2;
    pid_t child = fork();
    if (child == 0) {
        FILE* status = fopen("/proc/self/status", "r");
        std::string text(8192, '\0');
        text.resize(fread(&text[0], 1, text.size(), status));
        fclose(status);
        rlimit limit{};
        getrlimit(resource, &limit);
        limit.rlim_cur = rlim_t(StatusBytes(text, usedField) + extraBytes);
        int64_t room = setrlimit(resource, &limit) == 0 ? AvailableMemory() : -3;
        ssize_t written = write(pipeFds[1], &room, sizeof room);
        _exit(written == sizeof room ? 0 : 1);
    }
    close(pipeFds[1]);
    int64_t room = -4;
    if (read(pipeFds[0], &room, sizeof room) != sizeof room) room = -5;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return room;
}

TEST(AvailableMemoryTest, TheProcessLimitsBoundWhatIsAvailable) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory fills the address space";
#endif
    const int64_t mb = 1 << 20;
    const int64_t unlimited = AvailableMemory();
    ASSERT_GT(unlimited, 64 * mb);
    for (auto [resource, field] : {std::pair<int, const char*>{RLIMIT_AS, "VmSize:"}, {RLIMIT_DATA, "VmData:"}}) {
        const int64_t room = AvailableUnderLimit(resource, 40 * mb, field);
        // The child used a little more after reading its own size.
        EXPECT_LE(room, 40 * mb) << field;
        EXPECT_GT(room, 30 * mb) << field;
    }
}

TEST(AvailableMemoryTest, ABudgetBoundsWhatIsAvailableByTheResidentMemory) {
    const int64_t mb = 1 << 20;
    SetMemoryBudget(1);  // less than the process holds already
    EXPECT_EQ(AvailableMemory(), 0);
    ASSERT_GT(ResidentMemory(), 0);
    SetMemoryBudget(ResidentMemory() + 40 * mb);
    const int64_t room = AvailableMemory();
    SetMemoryBudget(0);
    EXPECT_LE(room, 40 * mb);
    EXPECT_GT(room, 30 * mb);
    EXPECT_GT(AvailableMemory(), room);
}

}  // namespace
