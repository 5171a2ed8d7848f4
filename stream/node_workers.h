// Worker threads that read nodes of streamed land, each with its own
// reader. The frame asks, never waits: requests go into a queue the frame
// refills in order of need, finished nodes come back through a second one.
//
// A network source lives with its server: a read that fails is no lost
// node but a sign the server fails; reads back off for the source as a
// whole and retry until one succeeds, said once when it starts and once
// when it ends, while the frame draws what it has. The nodes read are kept
// on disk (NodeCache). A file that changed on the server is read no more.
// A read of a local file that fails gives a failed node, as ever.
#pragma once
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "stream/land_source.h"

struct NodeResult {
    NodeGrid grid;  // grid.key is the node asked for
    bool ok = false;
    std::string error;  // when not ok
};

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

    struct Shared;  // what the threads share with their owner, and may outlive it

private:
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
};
