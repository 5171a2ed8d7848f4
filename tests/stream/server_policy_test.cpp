// The policy for a failing server, told as tables of reads that start and
// end at given times: an outage, its back-off and the one read at a time
// that tries the server, the recovery, the quiet minute, a node given up,
// a changed file and the stamp checks. No clock is read: the tables give
// the time.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "stream/server_policy.h"

namespace {

using Say = Verdict::Say;
using Time = ServerPolicy::Time;

enum class Event {
    Start,       // a read would start: it may or not (and when it may, it is no probe)
    StartProbe,  // it may, and it is the one read that tries a server that is down
    Stamp,       // a read that succeeded asks whether to check the file's stamp
    // A read ends; for these `yes` is whether the node goes to the frame.
    Read,                 // it read the node
    Held,                 // from the disk cache
    NodeFailed,           // a local file's read failed
    Fails,                // a network read failed, and the server does not answer
    FailsAnswering,       // it failed while the server answers
    Changed,              // the file changed on the server
    ProbeRead,            // the probe read the node, and the server answers
    ProbeFromMemory,      // it read the node from GDAL's memory, but the server does not answer
    ProbeFails,           // it failed, and the server does not answer
    ProbeFailsAnswering,  // it failed while the server answers
};

constexpr double kNone = -1;

struct Step {
    double at;  // seconds after the start
    Event event;
    bool yes;             // a read may start, a stamp is to be checked, or the node goes to the frame
    Say say;              // what an end says
    double next = kNone;  // afterwards: when reads may start again (none while nothing waits for the clock)
};

Time At(double seconds) {
    return Time{} + std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
}

double Seconds(std::optional<Time> time) {
    return time ? std::chrono::duration<double>(*time - Time{}).count() : kNone;
}

ReadEnd EndOf(Event event) {
    ReadEnd end;
    end.key = {0, 3, 5};
    switch (event) {
        case Event::Read: break;
        case Event::Held: end.outcome = ReadOutcome::Held; break;
        case Event::NodeFailed: end.outcome = ReadOutcome::NodeFailed; break;
        case Event::Fails: end.outcome = ReadOutcome::ServerFails; break;
        case Event::FailsAnswering: end.outcome = ReadOutcome::ServerFails, end.serverAnswers = true; break;
        case Event::Changed: end.outcome = ReadOutcome::Changed; break;
        case Event::ProbeRead: end.probe = end.serverAnswers = true; break;
        case Event::ProbeFromMemory: end.probe = true; break;
        case Event::ProbeFails: end.outcome = ReadOutcome::ServerFails, end.probe = true; break;
        case Event::ProbeFailsAnswering:
            end.outcome = ReadOutcome::ServerFails, end.probe = end.serverAnswers = true;
            break;
        default: ADD_FAILURE() << "not an end";
    }
    return end;
}

// Goes through the steps in order, each checked as it comes.
void Follow(const std::vector<Step>& steps) {
    ServerPolicy policy;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ", at " + std::to_string(step.at) + " s");
        const Time now = At(step.at);
        if (step.event == Event::Start || step.event == Event::StartProbe) {
            ASSERT_EQ(policy.MayRead(now), step.yes);
            if (step.yes) {
                EXPECT_EQ(policy.StartRead(), step.event == Event::StartProbe);
            }
        } else if (step.event == Event::Stamp) {
            EXPECT_EQ(policy.ClaimStampCheck(now), step.yes);
        } else {
            const ReadEnd end = EndOf(step.event);
            const Verdict verdict = policy.EndRead(end, now);
            EXPECT_EQ(verdict.handOver, step.yes);
            EXPECT_EQ(verdict.say, step.say);
            EXPECT_EQ(verdict.readNoMore, end.outcome == ReadOutcome::Changed);
        }
        EXPECT_DOUBLE_EQ(Seconds(policy.NextTry()), step.next);
    }
}

// The server stops answering while two reads are under way: said once,
// the nodes stay wanted, and reads wait 1 s, then 2, 4 ... up to 30 s
// between tries of one read at a time, until one finds the server again.
TEST(ServerPolicy, AnOutageBacksOffAndOneReadAtATimeTriesTheServerUntilItAnswers) {
    Follow({
        {0.0, Event::Start, true, Say::Nothing},
        {0.0, Event::Start, true, Say::Nothing},
        {0.2, Event::Fails, false, Say::Outage, 1.2},
        {0.3, Event::Fails, false, Say::Nothing, 1.2},  // the other read: already said
        {0.5, Event::Start, false, Say::Nothing, 1.2},
        {1.2, Event::StartProbe, true, Say::Nothing},
        {1.5, Event::Start, false, Say::Nothing},  // while the probe is under way
        {1.6, Event::ProbeFails, false, Say::Nothing, 3.6},
        {3.5, Event::Start, false, Say::Nothing, 3.6},
        {3.6, Event::StartProbe, true, Say::Nothing},
        {3.6, Event::ProbeFails, false, Say::Nothing, 7.6},
        {7.6, Event::StartProbe, true, Say::Nothing},
        {7.6, Event::ProbeFails, false, Say::Nothing, 15.6},
        {15.6, Event::StartProbe, true, Say::Nothing},
        {15.6, Event::ProbeFails, false, Say::Nothing, 31.6},
        {31.6, Event::StartProbe, true, Say::Nothing},
        {31.6, Event::ProbeFails, false, Say::Nothing, 61.6},  // 30 s at most
        {61.6, Event::StartProbe, true, Say::Nothing},
        {61.6, Event::ProbeFails, false, Say::Nothing, 91.6},
        {95.0, Event::StartProbe, true, Say::Nothing},
        {95.1, Event::ProbeRead, true, Say::Recovery},
        {95.1, Event::Start, true, Say::Nothing},
        {95.1, Event::Start, true, Say::Nothing},
        {95.2, Event::Read, true, Say::Nothing},
    });
}

// A probe that read what GDAL kept of the file while the server still does
// not answer hands its node over, but the outage goes on until the server
// answers.
TEST(ServerPolicy, OnlyTheServerEndsAnOutage) {
    Follow({
        {0.0, Event::Start, true, Say::Nothing},
        {0.0, Event::Fails, false, Say::Outage, 1.0},
        {1.0, Event::StartProbe, true, Say::Nothing},
        {1.0, Event::ProbeFromMemory, true, Say::Nothing, 3.0},
        {3.0, Event::StartProbe, true, Say::Nothing},
        {3.0, Event::ProbeRead, true, Say::Recovery},
    });
}

// An outage that starts within a minute of the last one said is not said,
// nor is its end; one a minute after is.
TEST(ServerPolicy, AnOutageWithinAMinuteOfTheLastOneSaidIsNotSaid) {
    Follow({
        {0.0, Event::Start, true, Say::Nothing},
        {0.0, Event::Fails, false, Say::Outage, 1.0},
        {1.0, Event::StartProbe, true, Say::Nothing},
        {1.0, Event::ProbeRead, true, Say::Recovery},
        {59.0, Event::Start, true, Say::Nothing},
        {59.0, Event::Fails, false, Say::Nothing, 60.0},
        {60.0, Event::StartProbe, true, Say::Nothing},
        {60.0, Event::ProbeRead, true, Say::Nothing},
        {60.0, Event::Start, true, Say::Nothing},
        {60.0, Event::Fails, false, Say::Outage, 61.0},
        {61.0, Event::StartProbe, true, Say::Nothing},
        {61.0, Event::ProbeRead, true, Say::Recovery},
    });
}

// While the server answers, a node whose reads keep failing is given up on
// the 4th failure in a row; a read of it that succeeds starts the count
// again. A local file's failed read is a failed node and no outage.
TEST(ServerPolicy, ANodeIsGivenUpAfterFourFailuresWhileTheServerAnswers) {
    Follow({
        {0.0, Event::Start, true, Say::Nothing},
        {0.0, Event::FailsAnswering, false, Say::Outage, 1.0},
        {1.0, Event::StartProbe, true, Say::Nothing},
        {1.0, Event::ProbeFailsAnswering, false, Say::Nothing, 3.0},
        {3.0, Event::StartProbe, true, Say::Nothing},
        {3.0, Event::ProbeRead, true, Say::Recovery},
        {3.0, Event::Start, true, Say::Nothing},
        {3.0, Event::FailsAnswering, false, Say::Nothing, 4.0},  // within the quiet minute
        {4.0, Event::StartProbe, true, Say::Nothing},
        {4.0, Event::ProbeFailsAnswering, false, Say::Nothing, 6.0},
        {6.0, Event::StartProbe, true, Say::Nothing},
        {6.0, Event::ProbeFailsAnswering, false, Say::Nothing, 10.0},
        {10.0, Event::StartProbe, true, Say::Nothing},
        {10.0, Event::ProbeFailsAnswering, true, Say::Nothing, 18.0},
        {18.0, Event::StartProbe, true, Say::Nothing},
        {18.0, Event::ProbeFailsAnswering, false, Say::Nothing, 34.0},
    });
    Follow({
        {0.0, Event::Start, true, Say::Nothing},
        {0.0, Event::NodeFailed, true, Say::Nothing},
        {0.0, Event::Start, true, Say::Nothing},
        {0.0, Event::Held, true, Say::Nothing},
    });
}

// Reads that find the file changed on the server: said once, their nodes
// not handed over, and no request taken any more.
TEST(ServerPolicy, AChangedFileIsSaidOnceAndReadNoMore) {
    Follow({
        {0.0, Event::Start, true, Say::Nothing},
        {0.0, Event::Start, true, Say::Nothing},
        {0.4, Event::Changed, false, Say::Change},
        {0.5, Event::Changed, false, Say::Nothing},
    });
}

// GDAL reads a changed file without a word, so reads ask for its stamp,
// at most once a second.
TEST(ServerPolicy, TheStampIsCheckedAtMostOnceASecond) {
    Follow({
        {0.0, Event::Stamp, true, Say::Nothing},
        {0.5, Event::Stamp, false, Say::Nothing},
        {0.999, Event::Stamp, false, Say::Nothing},
        {1.0, Event::Stamp, true, Say::Nothing},
        {1.7, Event::Stamp, false, Say::Nothing},
        {2.5, Event::Stamp, true, Say::Nothing},
    });
}

}  // namespace
