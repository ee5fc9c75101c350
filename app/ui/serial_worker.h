#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane {

// One background thread that runs the jobs given to it one after another, in the order they
// were posted. The window hands it every load, render and save, so the drawing it owns is only
// ever touched by one job at a time and needs no lock; the window's own thread stays free to
// repaint and to take the user's Cancel.
class SerialWorker {
public:
    SerialWorker();
    // Runs the jobs still queued, then stops the thread. Jobs that should not run to their end
    // are told so through their own cancel flags before this.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    void Post(std::function<void()> job);

    // Whether a job is running or waiting.
    bool Busy() const;

private:
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace corvane
