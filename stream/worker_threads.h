// The lives of the node workers' threads, in one place. They start
// together, each opening a reader of its own first, and stop together when
// their owner goes; but a thread inside a network read, which a stalled
// server may hold for as long as GDAL's timeouts, is not waited for: it is
// let go to end on its own, and its reader stays open until the process
// ends (closing it could meet GDAL's own clean-up at exit).
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "stream/land_source.h"

// Where the threads are. The owner's mutex guards the counts.
struct ThreadLives {
    std::condition_variable ended;  // a thread has ended
    bool stopping = false;
    bool abandoned = false;  // the owner stopped waiting: threads still reading keep their readers
    int reading = 0;         // threads inside a read; opening a reader counts
    int gone = 0;            // threads that have ended
};

class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    bool Started() const { return !threads_.empty(); }
    // Runs `body` on `count` threads, each counted as reading from its start.
    void Start(int count, std::mutex& mutex, ThreadLives& lives, const std::function<void()>& body);
    // Under the owner's lock: asks the threads to stop, wakes them through
    // `wake`, waits for every one but those inside a network read when
    // `leaveReads`, and lets them all go.
    void Stop(std::unique_lock<std::mutex>& lock, ThreadLives& lives, std::condition_variable& wake, bool leaveReads);

private:
    std::vector<std::thread> threads_;
};

// A thread's last step, under the owner's lock: it closes its reader
// (outside the lock), or keeps it open to the end of the process when its
// owner stopped waiting for it.
void EndThread(std::unique_lock<std::mutex>& lock, ThreadLives& lives, std::unique_ptr<NodeReader> reader);
