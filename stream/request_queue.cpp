/*
 * Keeps waiting requests in a deque in the order given and the keys in flight in a set. Replace
 * drops requests already in flight or repeated; Take moves the front one into flight; a key leaves
 * flight by LetGo, or when TakeFinished hands its result on.
 */
#include "stream/request_queue.h"

#include <algorithm>
#include <iterator>
#include <utility>

void RequestQueue::Replace(const std::vector<NodeRequest>& requests) {
    waiting_.clear();
    // Waiting requests are cleared even when closed, so none is taken.
    if (closed_) return;
    std::unordered_set<NodeKey, NodeKeyHash> queued;
    for (const NodeRequest& request : requests)
        if (inFlight_.count(request.key) == 0 && queued.insert(request.key).second) waiting_.push_back(request);
}

NodeRequest RequestQueue::Take() {
    // front() of an empty deque is undefined, so callers check Empty first.
    const NodeRequest request = waiting_.front();
    waiting_.pop_front();
    inFlight_.insert(request.key);
    return request;
}

void RequestQueue::Finish(NodeResult&& result) { finished_.push_back(std::move(result)); }

void RequestQueue::LetGo(const NodeKey& key) { inFlight_.erase(key); }

std::vector<NodeResult> RequestQueue::TakeFinished(size_t max) {
    const size_t count = std::min(max, finished_.size());
    std::vector<NodeResult> taken(std::make_move_iterator(finished_.begin()),
                                  std::make_move_iterator(finished_.begin() + count));
    finished_.erase(finished_.begin(), finished_.begin() + count);
    for (const NodeResult& result : taken) inFlight_.erase(result.grid.key);
    return taken;
}

void RequestQueue::Close() {
    closed_ = true;
    waiting_.clear();
}
