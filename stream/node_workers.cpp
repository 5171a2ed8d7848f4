#include "stream/node_workers.h"

#include <algorithm>
#include <iterator>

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
    for (int i = 0; i < std::max(threads, 1); ++i) {
        auto reader = std::make_unique<NodeReader>();
        if (!reader->Open(source, error)) {
            readers_.clear();
            return false;
        }
        readers_.push_back(std::move(reader));
    }
    for (auto& reader : readers_) threads_.emplace_back(&NodeWorkers::Work, this, reader.get());
    return true;
}

void NodeWorkers::Request(const std::vector<NodeKey>& keys) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        std::unordered_set<NodeKey, NodeKeyHash> queued;
        for (const NodeKey& key : keys)
            if (inFlight_.count(key) == 0 && queued.insert(key).second) queue_.push_back(key);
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

void NodeWorkers::Work(NodeReader* reader) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        NodeResult result;
        result.grid.key = queue_.front();
        queue_.pop_front();
        inFlight_.insert(result.grid.key);
        lock.unlock();
        result.ok = reader->Read(result.grid.key, result.grid, result.error);
        lock.lock();
        finished_.push_back(std::move(result));
    }
}
