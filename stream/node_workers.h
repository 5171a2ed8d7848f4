// Worker threads that read nodes of streamed land, each with its own
// reader. The frame asks, never waits: requests go into a queue the frame
// refills in order of need, finished nodes come back through a second one.
//
// A network source lives with its server: a read that fails is no lost
// node but a sign the server fails; reads back off for the source as a
// whole and retry until one succeeds, said once when it starts and once
// when it ends, while the frame draws what it has (ServerPolicy). The nodes
// read are kept on disk (NodeCache). A file that changed on the server is
// read no more. A read of a local file that fails gives a failed node, as
// ever.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stream/land_source.h"
#include "stream/request_queue.h"
#include "stream/worker_threads.h"

// The time the workers back off by; a test gives one it moves itself. A
// thread waiting for a back-off to pass looks at it again at each Request.
using WorkerClock = std::function<std::chrono::steady_clock::time_point()>;

class NodeWorkers {
public:
    NodeWorkers();
    // Stops at once: queued requests are dropped; reads of a local file
    // under way finish, a network read under way (a stalled server may hold
    // it for as long as GDAL's timeouts) is left to end on its own.
    ~NodeWorkers();
    NodeWorkers(const NodeWorkers&) = delete;
    NodeWorkers& operator=(const NodeWorkers&) = delete;

    // Starts the threads, each with a reader of its own; false with one line
    // of reason when the land cannot be read.
    bool Start(const LandSource& source, int threads, std::string& error,
               WorkerClock clock = std::chrono::steady_clock::now);
    // A frame's requests, most needed first, replace the queue of requests
    // not yet started; a node being read or finished and not yet taken is
    // not asked again.
    void Request(const std::vector<NodeRequest>& requests);
    // Finished nodes, at most max of them.
    std::vector<NodeResult> TakeFinished(size_t max);
    size_t Busy() const;  // queued plus being read plus finished not taken
    // Lines for the console about the source as a whole (not about one
    // node), said once each, oldest first.
    std::vector<std::string> TakeMessages();

    // What the threads share with their owner, and may outlive it:
    struct Setup;   // set before the threads start, only read after
    struct Shared;  // under its mutex

private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<const Setup> setup_;
    WorkerThreads threads_;
};
