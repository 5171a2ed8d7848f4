#include "stream/node_workers.h"

#include <algorithm>
#include <iterator>
#include <utility>

NodeWorkers::~NodeWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool NodeWorkers::Start(const LandSource& source, int threads, std::string& error) {
    if (!threads_.empty()) return error = "the node readers are already started", false;
    // A reader that opens here says at once what is wrong; it is closed
    // again, as each thread opens its own.
    if (!NodeReader().Open(source, error)) return false;
    source_ = source;
    for (int i = 0; i < std::max(threads, 1); ++i) threads_.emplace_back(&NodeWorkers::Work, this);
    return true;
}
void NodeWorkers::Request(const std::vector<NodeRequest>& requests) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        std::unordered_set<NodeKey, NodeKeyHash> queued;
        for (const NodeRequest& request : requests)
            if (inFlight_.count(request.key) == 0 && queued.insert(request.key).second) queue_.push_back(request);
    }
    wake_.notify_all();
}

std::vector<NodeResult> NodeWorkers::TakeFinished(size_t max) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = std::min(max, finished_.size());
    std::vector<NodeResult> taken(std::make_move_iterator(finished_.begin()),
                                  std::make_move_iterator(finished_.begin() + count));
    finished_.erase(finished_.begin(), finished_.begin() + count);
    for (const NodeResult& result : taken) inFlight_.erase(result.grid.key);
    return taken;
}

size_t NodeWorkers::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + inFlight_.size();
}

std::vector<std::string> NodeWorkers::TakeMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(messages_, {});
}

// Each thread opens its reader itself: GDAL shares the datasets a VRT opens
// (its tiles' overviews) among handles opened on one thread, and a shared
// dataset must not be read from two threads.
void NodeWorkers::Work() {
    NodeReader reader;
    std::string openError;
    const bool opened = reader.Open(source_, openError);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        NodeResult result;
        const NodeRequest request = queue_.front();
        queue_.pop_front();
        result.grid.key = request.key;
        inFlight_.insert(request.key);
        lock.unlock();
        result.ok = opened && reader.Read(request, result.grid, result.error);
        if (!opened) result.error = openError;
        lock.lock();
        finished_.push_back(std::move(result));
    }
}
