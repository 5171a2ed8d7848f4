// Streamed land from a server: what tells one version of the file from
// another, and how reads wait while the server does not answer. The node
// workers use these for network sources; local files need neither.
#pragma once
#include <chrono>
#include <string>

// What the server says of a file; a file that changes gets another stamp.
struct ServerStamp {
    long long size = -1;
    std::string modified;  // Last-Modified
    std::string etag;
    bool operator==(const ServerStamp& o) const { return size == o.size && modified == o.modified && etag == o.etag; }
    bool operator!=(const ServerStamp& o) const { return !(*this == o); }
    std::string Text() const;  // for cache keys
};

// Asks the server for the file's headers (one request; GDAL keeps what it
// fetched of the file). False with GDAL's reason when it does not answer.
bool ServerHeaders(const std::string& name, ServerStamp& stamp, std::string& reason);

// Asks the server afresh, after dropping what GDAL holds of the file (its
// size, its existence, its headers and blocks), so the answer and the next
// reads are new. False with GDAL's reason when the server does not answer.
bool AskServer(const std::string& name, ServerStamp& stamp, std::string& reason);

// Reads of a source wait after a failure: 1 s, doubling up to 30 s, for the
// source as a whole (not block by block), until a read succeeds. An outage
// is said when it starts and when it ends, but a server that fails again
// within a minute of the last outage said is not said again (a flaky server
// would fill the console).
struct Backoff {
    using Clock = std::chrono::steady_clock;
    static constexpr double kFirstSeconds = 1, kMostSeconds = 30, kQuietSeconds = 60;
    double seconds = 0;  // 0: the source answers
    Clock::time_point retryAt{};
    bool said = false;  // this outage was said
    Clock::time_point lastSaid{};

    bool Down() const { return seconds > 0; }
    // True when this failure starts an outage to be said.
    bool Failed(Clock::time_point now);
    // True when this success ends an outage that was said.
    bool Succeeded();
};
