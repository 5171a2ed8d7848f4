#include "stream/worker_threads.h"

#include <utility>

namespace {

// Readers of threads their owner stopped waiting for, reachable until the
// process ends (not leaked).
void KeepOpenToTheEnd(std::unique_ptr<NodeReader> reader) {
    static auto* mutex = new std::mutex;
    static auto* kept = new std::vector<std::unique_ptr<NodeReader>>;
    std::lock_guard<std::mutex> lock(*mutex);
    kept->push_back(std::move(reader));
}

}  // namespace

void WorkerThreads::Start(int count, std::mutex& mutex, ThreadLives& lives, const std::function<void()>& body) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        lives.reading = count;
    }
    for (int i = 0; i < count; ++i) threads_.emplace_back(body);
}

void WorkerThreads::Stop(std::unique_lock<std::mutex>& lock, ThreadLives& lives, std::condition_variable& wake,
                         bool leaveReads) {
    lives.stopping = true;
    wake.notify_all();
    const int count = int(threads_.size());
    lives.ended.wait(lock, [&] { return lives.gone + (leaveReads ? lives.reading : 0) == count; });
    lives.abandoned = true;
    lock.unlock();
    // The threads hold what they share; those still reading end on their own.
    for (std::thread& thread : threads_) thread.detach();
    threads_.clear();
}

void EndThread(std::unique_lock<std::mutex>& lock, ThreadLives& lives, std::unique_ptr<NodeReader> reader) {
    if (lives.abandoned) {
        KeepOpenToTheEnd(std::move(reader));
    } else {
        lock.unlock();
        reader.reset();
        lock.lock();
    }
    ++lives.gone;
    lives.ended.notify_all();
}
