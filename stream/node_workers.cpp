// Contents: what the threads share; a thread's loop: waiting for a request
// it may read, reading it (from the disk cache first), judging a failure,
// settling the outcome; the owner's side (start, stop, requests, results,
// messages).
#include "stream/node_workers.h"

#include <cpl_error.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "raster/gdal_grid.h"
#include "raster/network_files.h"
#include "stream/network.h"
#include "stream/node_cache.h"
#include "stream/server_policy.h"

struct NodeWorkers::Setup {
    LandSource source;  // what each thread's reader opens
    WorkerClock clock;
    bool network = false;
    ServerStamp stamp;                 // as opened
    std::unique_ptr<NodeCache> cache;  // null: none; safe to use from several threads
};

struct NodeWorkers::Shared {
    std::mutex mutex;
    std::condition_variable wake;  // a request, the stop, the end of a read
    // Guarded by mutex:
    RequestQueue requests;
    ServerPolicy server;
    std::vector<std::string> messages;
    ThreadLives lives;
};

namespace {

using Setup = NodeWorkers::Setup;
using Shared = NodeWorkers::Shared;

struct Attempt {
    NodeResult result;
    ReadEnd end;
    std::string reason;  // why the server fails
};

bool OpenNetworkSide(Setup& setup, std::string& cacheError, std::string& error) {
    setup.network = true;
    std::string reason;
    if (!AskServer(setup.source.openName, setup.stamp, reason))
        return error = setup.source.options.path + ": the server does not answer (" + reason + ")", false;
    if (DiskCacheBytes(setup.source) == 0) return true;
    setup.cache = std::make_unique<NodeCache>();
    if (!setup.cache->Open(setup.source, setup.stamp, DiskCacheBytes(setup.source), cacheError)) setup.cache.reset();
    return true;
}

// Waits for a request this thread may read now (the server's policy says
// when). False when stopping.
bool NextRequest(const Setup& setup, Shared& s, std::unique_lock<std::mutex>& lock, NodeRequest& request, bool& probe) {
    for (;;) {
        if (s.lives.stopping) return false;
        const ServerPolicy::Time now = setup.clock();
        if (!s.requests.Empty() && s.server.MayRead(now)) break;
        const std::optional<ServerPolicy::Time> tryAt = s.server.NextTry();
        if (tryAt && !s.requests.Empty())
            s.wake.wait_for(lock, *tryAt - now);
        else
            s.wake.wait(lock);
    }
    request = s.requests.Take();
    ++s.lives.reading;
    probe = s.server.StartRead();
    return true;
}

// Why a network read failed: the server does not answer, the file changed,
// or the server answers and this read failed all the same (in GDAL's own
// words, taken right after the read on its thread).
void ClassifyFailedRead(const Setup& setup, Attempt& a) {
    const std::string readReason = GdalReason(a.result.error.c_str());
    ServerStamp now;
    if (!AskServer(setup.source.openName, now, a.reason))
        a.end.outcome = ReadOutcome::ServerFails;
    else if (now != setup.stamp)
        a.end.outcome = ReadOutcome::Changed;
    else
        a.end.outcome = ReadOutcome::ServerFails, a.reason = readReason, a.end.serverAnswers = true;
}

// A network read that GDAL reported an error during is failed even when it
// returned data: a block whose answer was spoiled can come back as an empty
// (sparse) tile, and the dataset may keep what it made of the answer, so
// the thread opens a fresh one for its next read.
bool ReadChecked(const Setup& setup, NodeReader& reader, const NodeRequest& request, NodeResult& result) {
    CPLErrorReset();
    const bool read = reader.Read(request, result.grid, result.error);
    if (!read || !setup.network || CPLGetLastErrorType() < CE_Failure) return read;
    result.error = setup.source.options.path + ": a block failed to read: " + GdalReason("unknown reason");
    return false;
}

// True for the one read that is to ask for the file's stamp now.
bool ClaimStampCheck(const Setup& setup, Shared& s) {
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.server.ClaimStampCheck(setup.clock());
}

// After a network read that succeeded: the file may have changed under it
// (asked at most once a second), and while the server was down only the
// server, not GDAL's memory of the file, says it answers again.
void ConfirmRead(const Setup& setup, Shared& s, Attempt& a) {
    ServerStamp stamp;
    std::string ignored;
    if (ClaimStampCheck(setup, s) && ServerHeaders(setup.source.openName, stamp, ignored) && stamp != setup.stamp)
        a.result.ok = false, a.end.outcome = ReadOutcome::Changed;
    else if (a.end.probe)
        a.end.serverAnswers = AskServer(setup.source.openName, stamp, a.reason);
}

// A node held on disk has its heights; on the globe the thread's reader
// (opened first when it is not) places it on the Earth. One it cannot place
// is read instead.
bool PlaceHeld(const Setup& setup, NodeReader& reader, bool& opened, NodeGrid& grid) {
    if (!setup.source.onGlobe) return true;
    std::string unopened;
    if (!opened) opened = reader.Open(setup.source, unopened);
    if (opened) reader.Place(grid);
    return opened;
}

// Outside the lock: reading a node, opening the thread's reader first when
// it is not open (a server that was down at the start may answer now).
Attempt ReadOnce(const Setup& setup, Shared& s, std::unique_ptr<NodeReader>& reader, bool& opened,
                 const NodeRequest& request, bool probe) {
    Attempt a;
    a.end.key = a.result.grid.key = request.key;
    a.end.probe = probe;
    if (setup.cache && setup.cache->Load(request, a.result.grid) && PlaceHeld(setup, *reader, opened, a.result.grid)) {
        a.result.ok = true, a.end.outcome = ReadOutcome::Held;
        return a;
    }
    if (!opened) opened = reader->Open(setup.source, a.result.error);
    a.result.ok = opened && ReadChecked(setup, *reader, request, a.result);
    if (a.result.ok && setup.network) ConfirmRead(setup, s, a);
    if (a.result.ok && setup.cache) setup.cache->Store(request, a.result.grid);
    if (a.result.ok || a.end.outcome == ReadOutcome::Changed) return a;
    a.end.outcome = ReadOutcome::NodeFailed;
    if (!setup.network) return a;
    if (opened) reader = std::make_unique<NodeReader>(), opened = false;
    ClassifyFailedRead(setup, a);
    return a;
}

// Lines about the source as a whole, for the frame to print.
void Say(const Setup& setup, Shared& s, Verdict::Say say, const std::string& reason) {
    const std::string& input = setup.source.options.path;
    switch (say) {
        case Verdict::Say::Nothing: break;
        case Verdict::Say::Outage:
            s.messages.push_back("ERROR: " + input + ": the server stopped answering (" + reason +
                                 "); the land stays at the detail it has and sharpens again when it answers");
            break;
        case Verdict::Say::Recovery:
            s.messages.push_back(input + ": the server answers again; the land sharpens");
            break;
        case Verdict::Say::Change:
            s.messages.push_back("ERROR: " + input +
                                 " changed on the server since it was opened (its size, date or tag differ): the "
                                 "land keeps the detail it has; open it again to see the new file");
            break;
    }
}

void SettleAttempt(const Setup& setup, Shared& s, Attempt& a) {
    --s.lives.reading;
    const Verdict verdict = s.server.EndRead(a.end, setup.clock());
    if (verdict.handOver)
        s.requests.Finish(std::move(a.result));
    else
        s.requests.LetGo(a.end.key);
    if (verdict.readNoMore) s.requests.Close();
    Say(setup, s, verdict.say, a.reason);
    s.wake.notify_all();
}

// Each thread opens its reader itself: GDAL shares the datasets a VRT opens
// (its tiles' overviews) among handles opened on one thread, and a shared
// dataset must not be read from two threads.
void Work(const Setup& setup, Shared& s) {
    // Held by pointer: a thread whose owner stopped waiting for it keeps
    // its reader open (EndThread).
    // Opening reads the file's header: it counts as a read.
    auto reader = std::make_unique<NodeReader>();
    std::string openError;
    bool opened = reader->Open(setup.source, openError);
    std::unique_lock<std::mutex> lock(s.mutex);
    --s.lives.reading;
    NodeRequest request;
    bool probe = false;
    while (NextRequest(setup, s, lock, request, probe)) {
        lock.unlock();
        Attempt attempt = ReadOnce(setup, s, reader, opened, request, probe);
        lock.lock();
        SettleAttempt(setup, s, attempt);
    }
    EndThread(lock, s.lives, std::move(reader));
}

}  // namespace

NodeWorkers::NodeWorkers() : shared_(std::make_shared<Shared>()) {}

NodeWorkers::~NodeWorkers() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->requests.Clear();
    threads_.Stop(lock, shared_->lives, shared_->wake, setup_ && setup_->network);
}

bool NodeWorkers::Start(const LandSource& source, int threads, std::string& error, WorkerClock clock) {
    if (threads_.Started()) return error = "the node readers are already started", false;
    // A reader that opens here says at once what is wrong; it is closed
    // again, as each thread opens its own.
    if (!NodeReader().Open(source, error)) return false;
    auto setup = std::make_shared<Setup>();
    setup->source = source;
    setup->clock = std::move(clock);
    std::string cacheError;
    if (IsNetworkName(source.openName) && !OpenNetworkSide(*setup, cacheError, error)) return false;
    if (!cacheError.empty()) {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->messages.push_back("ERROR: " + cacheError + " (the land's nodes are not kept on disk)");
    }
    setup_ = std::move(setup);
    threads_.Start(std::max(threads, 1), shared_->mutex, shared_->lives,
                   [setup = setup_, shared = shared_] { Work(*setup, *shared); });
    return true;
}

void NodeWorkers::Request(const std::vector<NodeRequest>& requests) {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->requests.Replace(requests);
    }
    shared_->wake.notify_all();
}

std::vector<NodeResult> NodeWorkers::TakeFinished(size_t max) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->requests.TakeFinished(max);
}

size_t NodeWorkers::Busy() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->requests.Busy();
}

std::vector<std::string> NodeWorkers::TakeMessages() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return std::exchange(shared_->messages, {});
}
