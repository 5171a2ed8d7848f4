#include "stream/server_policy.h"

#include <algorithm>

bool ServerPolicy::MayRead(Time now) const { return !Down() || (!probing_ && now >= retryAt_); }

std::optional<ServerPolicy::Time> ServerPolicy::NextTry() const {
    if (Down() && !probing_) return retryAt_;
    return std::nullopt;
}

bool ServerPolicy::StartRead() { return probing_ = Down(); }

bool ServerPolicy::ClaimStampCheck(Time now) {
    if (stampChecked_ && now - *stampChecked_ < kStampCheck) return false;
    stampChecked_ = now;
    return true;
}

Verdict ServerPolicy::EndRead(const ReadEnd& end, Time now) {
    if (end.probe) probing_ = false;
    Verdict verdict;
    switch (end.outcome) {
        case ReadOutcome::Read:
            // A probe that read from GDAL's memory of the file: only the
            // server, not that memory, says it answers again.
            if (end.probe && !end.serverAnswers)
                Fail(now);
            else if (Succeed())
                verdict.say = Verdict::Say::Recovery;
            failures_.erase(end.key);
            break;
        case ReadOutcome::Held:
        case ReadOutcome::NodeFailed: break;
        case ReadOutcome::ServerFails: return ServerFailed(end, now);
        case ReadOutcome::Changed:
            verdict.handOver = false;
            verdict.readNoMore = true;
            if (!changed_) verdict.say = Verdict::Say::Change;
            changed_ = true;
            break;
    }
    return verdict;
}

// The node stays wanted (the frame asks again) unless the server keeps
// answering and only this node keeps failing.
Verdict ServerPolicy::ServerFailed(const ReadEnd& end, Time now) {
    Verdict verdict;
    verdict.handOver = end.serverAnswers && ++failures_[end.key] >= kMostNodeTries;
    if (verdict.handOver) failures_.erase(end.key);
    if (Down() && !end.probe) return verdict;  // another read already saw it
    if (Fail(now)) verdict.say = Verdict::Say::Outage;
    return verdict;
}

bool ServerPolicy::Fail(Time now) {
    const bool starts = !Down();
    backoff_ = starts ? kFirstBackoff : std::min(2 * backoff_, kMostBackoff);
    retryAt_ = now + backoff_;
    if (!starts) return false;
    said_ = !lastSaid_ || now - *lastSaid_ >= kQuiet;
    if (said_) lastSaid_ = now;
    return said_;
}

bool ServerPolicy::Succeed() {
    const bool ends = Down() && said_;
    backoff_ = std::chrono::seconds(0);
    said_ = false;
    return ends;
}
