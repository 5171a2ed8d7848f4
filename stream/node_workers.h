// Worker threads that read nodes of streamed land, each with its own
// reader. The frame asks, never waits: requests go into a queue the frame
// refills in order of need, finished nodes come back through a second one.
#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "stream/land_source.h"

struct NodeResult {
    NodeGrid grid;  // grid.key is the node asked for
    bool ok = false;
    std::string error;  // when not ok
};

class NodeWorkers {
public:
    NodeWorkers() = default;
    ~NodeWorkers();  // stops at once: queued requests are dropped, reads under way finish
    NodeWorkers(const NodeWorkers&) = delete;
    NodeWorkers& operator=(const NodeWorkers&) = delete;

    // Starts the threads, each with a reader of its own; false with one line
    // of reason when the land cannot be read.
    bool Start(const LandSource& source, int threads, std::string& error);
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

private:
    void Work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<NodeRequest> queue_;
    std::unordered_set<NodeKey, NodeKeyHash> inFlight_;  // being read, or finished and not taken
    std::vector<NodeResult> finished_;
    std::vector<std::string> messages_;
    LandSource source_;  // what each thread's reader opens
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};
