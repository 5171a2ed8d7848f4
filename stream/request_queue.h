// The frame's requests for nodes and the nodes under way, as the node
// workers keep them. Requests wait in order of need until a thread takes
// one; a node taken stays in flight until the frame takes its result, or
// until it is let go to be asked again, so no node is read twice at once.
// Not locked itself: its owner guards it.
#pragma once
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "stream/land_source.h"

struct NodeResult {
    NodeGrid grid;  // grid.key is the node asked for
    bool ok = false;
    std::string error;  // when not ok
};

class RequestQueue {
public:
    // A frame's requests, most needed first, replace those waiting; a node
    // in flight is not asked again. Once closed, nothing waits.
    void Replace(const std::vector<NodeRequest>& requests);
    bool Empty() const { return waiting_.empty(); }
    NodeRequest Take();  // the most needed, now in flight
    void Finish(NodeResult&& result);
    void LetGo(const NodeKey& key);  // in flight no more: the frame may ask for it again
    // Finished nodes, at most max of them.
    std::vector<NodeResult> TakeFinished(size_t max);
    size_t Busy() const { return waiting_.size() + inFlight_.size(); }
    void Clear() { waiting_.clear(); }
    void Close();  // no request is taken any more

private:
    std::deque<NodeRequest> waiting_;
    std::unordered_set<NodeKey, NodeKeyHash> inFlight_;  // being read, or finished and not taken
    std::vector<NodeResult> finished_;
    bool closed_ = false;
};
