// How the node workers treat the server of a network source. A read that
// fails is no lost node but a sign the server fails: reads back off for the
// source as a whole (not block by block), 1 s doubling up to 30 s, and once
// the back-off has passed one read at a time tries the server, until one
// succeeds. An outage is said when it starts and once more when it ends,
// but one that starts within a minute of the last outage said is not said
// at all (a flaky server would fill the console). A node whose reads keep
// failing while the server answers is given up, as on a local file. A file
// that changed on the server is said once and read no more.
// A plain value that reads no clock: every decision takes the time, so a
// table of events tests it. Its owner guards it.
#pragma once
#include <chrono>
#include <optional>
#include <unordered_map>

#include "stream/land_source.h"

enum class ReadOutcome {
    Read,         // the node came from the file
    Held,         // from the disk cache
    NodeFailed,   // a read of a local file failed
    ServerFails,  // a network read failed
    Changed,      // the file changed on the server
};

// A read as it ended.
struct ReadEnd {
    NodeKey key;
    ReadOutcome outcome = ReadOutcome::Read;
    bool probe = false;          // the one read that tried a server that was down
    bool serverAnswers = false;  // after a failed read: the server answers all the same; after a probe: it does
};

// What the workers make of a read's end.
struct Verdict {
    enum class Say { Nothing, Outage, Recovery, Change };
    bool handOver = true;     // the node, read or failed for good, goes to the frame; else it stays wanted
    bool readNoMore = false;  // no request is taken any more
    Say say = Say::Nothing;
};

class ServerPolicy {
public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds kFirstBackoff{1}, kMostBackoff{30}, kQuiet{60};
    // Reads of one node that fail while the server answers for the file:
    // past this many the node is given up.
    static constexpr int kMostNodeTries = 4;
    // GDAL reads a file that changed on the server without a word (a new
    // COG of the same layout reads as well as the old one): after a read,
    // the server is asked for the file's stamp when it was not asked this long.
    static constexpr std::chrono::seconds kStampCheck{1};

    bool Down() const { return backoff_.count() > 0; }
    // Whether a read may start now.
    bool MayRead(Time now) const;
    // While reads wait for the back-off to pass, when it does; none while
    // the server answers or the one read that tries it is under way.
    std::optional<Time> NextTry() const;
    // A read starts; true when it is the one that tries a server that is down.
    bool StartRead();
    // True for the one read that is to ask for the file's stamp after it.
    bool ClaimStampCheck(Time now);
    Verdict EndRead(const ReadEnd& end, Time now);

private:
    Verdict ServerFailed(const ReadEnd& end, Time now);
    bool Fail(Time now);  // true when this failure starts an outage to be said
    bool Succeed();       // true when this success ends an outage that was said

    std::chrono::seconds backoff_{0};  // 0: the server answers
    Time retryAt_{};
    bool probing_ = false;
    bool said_ = false;  // this outage was said
    std::optional<Time> lastSaid_;
    bool changed_ = false;
    std::optional<Time> stampChecked_;
    std::unordered_map<NodeKey, int, NodeKeyHash> failures_;  // failed reads of a node while the server answered
};
