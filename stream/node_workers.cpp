// Contents: the shared state; the frame's side (requests, results,
// messages); a thread's loop: waiting for a request it may read, reading it
// (from the disk cache first), judging a failure, settling the outcome.
#include "stream/node_workers.h"

#include <cpl_error.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "raster/gdal_grid.h"
#include "raster/network_files.h"
#include "stream/network.h"
#include "stream/node_cache.h"

namespace {

// Reads of one node that fail while the server answers for the file: past
// this many the node is given up, as on a local file.
constexpr int kMostNodeTries = 4;

// GDAL reads a file that changed on the server without a word (a new COG
// of the same layout reads as well as the old one): after a read, the
// server is asked for the file's stamp when it was not asked this long.
constexpr auto kStampCheck = std::chrono::seconds(1);

enum class Outcome { Read, Held, NodeFailed, ServerFails, Changed };

struct Attempt {
    NodeResult result;
    Outcome outcome = Outcome::Read;
    std::string reason;          // why the server fails
    bool serverAnswers = false;  // after a failed read: it does all the same; after a probe: it does
    bool probe = false;          // the one read tried while the server was down
};

}  // namespace

struct NodeWorkers::Shared {
    std::mutex mutex;
    std::condition_variable wake;  // a request, the stop, the end of a wait
    std::condition_variable left;  // a thread has closed its reader and left
    std::deque<NodeRequest> queue;
    std::unordered_set<NodeKey, NodeKeyHash> inFlight;  // being read, or finished and not taken
    std::vector<NodeResult> finished;
    std::vector<std::string> messages;
    LandSource source;  // what each thread's reader opens
    bool stopping = false;
    bool abandoned = false;  // the owner is gone: reads still under way end without closing their readers
    int reading = 0, threadsLeft = 0;

    // A network source:
    bool network = false;
    ServerStamp stamp;  // as opened
    Backoff backoff;
    bool probing = false;                                    // while the server is down, one read at a time tries it
    bool changed = false;                                    // the file changed on the server: nothing more is read
    std::atomic<int64_t> stampChecked{0};                    // steady-clock ticks of the last check of the file's stamp
    std::unordered_map<NodeKey, int, NodeKeyHash> failures;  // failed reads of a node while the server answered
    std::unique_ptr<NodeCache> cache;                        // null: none
};

namespace {

using Shared = NodeWorkers::Shared;

bool OpenNetworkSide(Shared& s, std::string& error) {
    s.network = true;
    std::string reason;
    if (!AskServer(s.source.openName, s.stamp, reason))
        return error = s.source.options.path + ": the server does not answer (" + reason + ")", false;
    if (DiskCacheBytes(s.source) == 0) return true;
    s.cache = std::make_unique<NodeCache>();
    std::string cacheError;
    if (s.cache->Open(s.source, s.stamp, DiskCacheBytes(s.source), cacheError)) return true;
    s.cache.reset();
    s.messages.push_back("ERROR: " + cacheError + " (the land's nodes are not kept on disk)");
    return true;
}

// Waits for a request this thread may read now: while the server is down,
// one at a time once the back-off has passed. False when stopping.
bool NextRequest(Shared& s, std::unique_lock<std::mutex>& lock, NodeRequest& request, bool& probe) {
    for (;;) {
        if (s.stopping) return false;
        const bool down = s.backoff.Down();
        if (!s.queue.empty() && (!down || (!s.probing && Backoff::Clock::now() >= s.backoff.retryAt))) break;
        if (down && !s.probing && !s.queue.empty())
            s.wake.wait_until(lock, s.backoff.retryAt);
        else
            s.wake.wait(lock);
    }
    request = s.queue.front();
    s.queue.pop_front();
    s.inFlight.insert(request.key);
    ++s.reading;
    probe = s.probing = s.backoff.Down();
    return true;
}

// Why a network read failed: the server does not answer, the file changed,
// or the server answers and this read failed all the same (in GDAL's own
// words, taken right after the read on its thread).
void Judge(const Shared& s, Attempt& a) {
    const std::string readReason = GdalReason(a.result.error.c_str());
    ServerStamp now;
    if (!AskServer(s.source.openName, now, a.reason))
        a.outcome = Outcome::ServerFails;
    else if (now != s.stamp)
        a.outcome = Outcome::Changed;
    else
        a.outcome = Outcome::ServerFails, a.reason = readReason, a.serverAnswers = true;
}

// A network read that GDAL reported an error during is failed even when it
// returned data: a block whose answer was spoiled can come back as an empty
// (sparse) tile, and the dataset may keep what it made of the answer, so
// the thread opens a fresh one for its next read.
bool ReadChecked(const Shared& s, NodeReader& reader, const NodeRequest& request, NodeResult& result) {
    CPLErrorReset();
    const bool read = reader.Read(request, result.grid, result.error);
    if (!read || !s.network || CPLGetLastErrorType() < CE_Failure) return read;
    result.error = s.source.options.path + ": a block failed to read: " + GdalReason("unknown reason");
    return false;
}

// True for the one thread that is to check the file's stamp now.
bool ClaimStampCheck(Shared& s) {
    const int64_t now = Backoff::Clock::now().time_since_epoch().count();
    int64_t last = s.stampChecked.load();
    const int64_t wait = std::chrono::duration_cast<Backoff::Clock::duration>(kStampCheck).count();
    return now - last >= wait && s.stampChecked.compare_exchange_strong(last, now);
}

// After a network read that succeeded: the file may have changed under it
// (asked at most once a second), and while the server was down only the
// server, not GDAL's memory of the file, says it answers again.
void ConfirmRead(Shared& s, Attempt& a) {
    ServerStamp stamp;
    std::string ignored;
    if (ClaimStampCheck(s) && ServerHeaders(s.source.openName, stamp, ignored) && stamp != s.stamp)
        a.result.ok = false, a.outcome = Outcome::Changed;
    else if (a.probe)
        a.serverAnswers = AskServer(s.source.openName, stamp, a.reason);
}

// Outside the lock: reading a node, opening the thread's reader first when
// it is not open (a server that was down at the start may answer now).
Attempt ReadOnce(Shared& s, std::unique_ptr<NodeReader>& reader, bool& opened, const NodeRequest& request, bool probe) {
    Attempt a;
    a.probe = probe;
    a.result.grid.key = request.key;
    if (s.cache && s.cache->Load(request, a.result.grid)) {
        a.result.ok = true, a.outcome = Outcome::Held;
        return a;
    }
    if (!opened) opened = reader->Open(s.source, a.result.error);
    a.result.ok = opened && ReadChecked(s, *reader, request, a.result);
    if (a.result.ok && s.network) ConfirmRead(s, a);
    if (a.result.ok && s.cache) s.cache->Store(request, a.result.grid);
    if (a.result.ok || a.outcome == Outcome::Changed) return a;
    a.outcome = Outcome::NodeFailed;
    if (!s.network) return a;
    if (opened) reader = std::make_unique<NodeReader>(), opened = false;
    Judge(s, a);
    return a;
}

void Finish(Shared& s, NodeResult&& result) { s.finished.push_back(std::move(result)); }

// A failed read of a network source: the node stays wanted (the frame asks
// again) unless the server keeps answering and only this node keeps failing.
void SettleServerFailure(Shared& s, Attempt& a) {
    const NodeKey key = a.result.grid.key;
    if (a.serverAnswers && ++s.failures[key] >= kMostNodeTries) {
        s.failures.erase(key);
        Finish(s, std::move(a.result));
    } else {
        s.inFlight.erase(key);
    }
    if (s.backoff.Down() && !a.probe) return;  // another read already saw it
    if (s.backoff.Failed(Backoff::Clock::now()))
        s.messages.push_back("ERROR: " + s.source.options.path + ": the server stopped answering (" + a.reason +
                             "); the land stays at the detail it has and sharpens again when it answers");
}

void Settle(Shared& s, Attempt& a) {
    --s.reading;
    if (a.probe) s.probing = false;
    switch (a.outcome) {
        case Outcome::Read:
            if (a.probe && !a.serverAnswers)
                s.backoff.Failed(Backoff::Clock::now());
            else if (s.network && s.backoff.Succeeded())
                s.messages.push_back(s.source.options.path + ": the server answers again; the land sharpens");
            s.failures.erase(a.result.grid.key);
            Finish(s, std::move(a.result));
            break;
        case Outcome::Held:
        case Outcome::NodeFailed: Finish(s, std::move(a.result)); break;
        case Outcome::ServerFails: SettleServerFailure(s, a); break;
        case Outcome::Changed:
            s.inFlight.erase(a.result.grid.key);
            if (!s.changed)
                s.messages.push_back(
                    "ERROR: " + s.source.options.path +
                    " changed on the server since it was opened (its size, date or tag differ): the land "
                    "keeps the detail it has; open it again to see the new file");
            s.changed = true;
            s.queue.clear();
            break;
    }
    s.wake.notify_all();
}

// A reader of a thread its owner stopped waiting for stays open until the
// process ends: closing it could meet GDAL's own clean-up at exit.
void KeepOpenToTheEnd(std::unique_ptr<NodeReader> reader) {
    static auto* mutex = new std::mutex;
    static auto* kept = new std::vector<std::unique_ptr<NodeReader>>;
    std::lock_guard<std::mutex> lock(*mutex);
    kept->push_back(std::move(reader));
}

// Each thread opens its reader itself: GDAL shares the datasets a VRT opens
// (its tiles' overviews) among handles opened on one thread, and a shared
// dataset must not be read from two threads.
void Work(std::shared_ptr<Shared> shared) {
    Shared& s = *shared;
    // Held by pointer: a thread whose owner stopped waiting for it keeps
    // its reader open (KeepOpenToTheEnd).
    // Opening reads the file's header: it counts as a read.
    auto reader = std::make_unique<NodeReader>();
    std::string openError;
    bool opened = reader->Open(s.source, openError);
    std::unique_lock<std::mutex> lock(s.mutex);
    --s.reading;
    NodeRequest request;
    bool probe = false;
    while (NextRequest(s, lock, request, probe)) {
        lock.unlock();
        Attempt attempt = ReadOnce(s, reader, opened, request, probe);
        lock.lock();
        Settle(s, attempt);
    }
    if (s.abandoned) {
        KeepOpenToTheEnd(std::move(reader));
    } else {
        lock.unlock();
        reader.reset();
        lock.lock();
    }
    ++s.threadsLeft;
    s.left.notify_all();
}

}  // namespace

NodeWorkers::NodeWorkers() : shared_(std::make_shared<Shared>()) {}

NodeWorkers::~NodeWorkers() {
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.stopping = true;
    s.queue.clear();
    s.wake.notify_all();
    const int threads = int(threads_.size());
    s.left.wait(lock, [&] { return s.threadsLeft + (s.network ? s.reading : 0) == threads; });
    s.abandoned = true;
    lock.unlock();
    // The threads hold the shared state; those still reading end on their own.
    for (std::thread& thread : threads_) thread.detach();
}

bool NodeWorkers::Start(const LandSource& source, int threads, std::string& error) {
    if (!threads_.empty()) return error = "the node readers are already started", false;
    // A reader that opens here says at once what is wrong; it is closed
    // again, as each thread opens its own.
    if (!NodeReader().Open(source, error)) return false;
    shared_->source = source;
    if (IsNetworkName(source.openName) && !OpenNetworkSide(*shared_, error)) return false;
    const int count = std::max(threads, 1);
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->reading = count;  // each opens its reader first
    }
    for (int i = 0; i < count; ++i) threads_.emplace_back(Work, shared_);
    return true;
}

void NodeWorkers::Request(const std::vector<NodeRequest>& requests) {
    Shared& s = *shared_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queue.clear();
        if (s.changed) return;
        std::unordered_set<NodeKey, NodeKeyHash> queued;
        for (const NodeRequest& request : requests)
            if (s.inFlight.count(request.key) == 0 && queued.insert(request.key).second) s.queue.push_back(request);
    }
    s.wake.notify_all();
}

std::vector<NodeResult> NodeWorkers::TakeFinished(size_t max) {
    Shared& s = *shared_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const size_t count = std::min(max, s.finished.size());
    std::vector<NodeResult> taken(std::make_move_iterator(s.finished.begin()),
                                  std::make_move_iterator(s.finished.begin() + count));
    s.finished.erase(s.finished.begin(), s.finished.begin() + count);
    for (const NodeResult& result : taken) s.inFlight.erase(result.grid.key);
    return taken;
}

size_t NodeWorkers::Busy() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->queue.size() + shared_->inFlight.size();
}

std::vector<std::string> NodeWorkers::TakeMessages() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return std::exchange(shared_->messages, {});
}
