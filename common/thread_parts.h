#pragma once

// Work shared out between threads, for the few places that split one job in parts.

#include <system_error>
#include <thread>
#include <vector>

namespace corvane {

// Runs work(0) to work(count - 1), each part but the first on a thread of its own and the first
// on the calling thread; the parts whose thread cannot be started run on the calling thread after
// the first. Returns when every part has.
template <class Work>
void RunInParts(int count, Work &&work)
{
    std::vector<std::thread> threads;
    int unstarted = 1;
    try {
        for (; unstarted < count; ++unstarted)
            threads.emplace_back(work, unstarted);
    } catch (const std::system_error &) {
        // No more threads to be had.
    }
    work(0);
    for (int part = unstarted; part < count; ++part)
        work(part);
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace corvane
