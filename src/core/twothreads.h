#pragma once
// Work shared by the calling thread and one more, for the scans that read a
// list at the speed of the memory: one core scans while the other waits on
// memory. Both sides run the same function, side 0 here and side 1 on the
// second thread, and take their work from state they share (a counter, a
// reader), so that either side alone does the whole of it: with one thread,
// or when the system gives no second one, side 0 runs by itself.
//
// Results that must come out in order go through turns: the side that took
// block n waits for turn n, hands its results on and ends the turn.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TwoThreads {
public:
    // Two sides, or only side 0 when `two` is false.
    explicit TwoThreads(bool two = true) : m_two(two) {}
    TwoThreads(const TwoThreads &) = delete;
    TwoThreads &operator=(const TwoThreads &) = delete;

    // Runs work(0) on this thread and work(1) on another, and returns once both
    // have returned, with the turns back at 0. When a side throws, the other
    // is told to stop (stopped() turns true, a wait for a turn ends) and the
    // first exception is thrown again here. With `worthTwo` false (too little
    // work to share) side 0 runs alone.
    void run(const std::function<void(unsigned side)> &work, bool worthTwo = true);
    bool stopped() const { return m_stopped.load(std::memory_order_relaxed); }

    // Waits until turn `n` has come, calling `whileWaiting` (when given) every
    // few milliseconds meanwhile; false when the run is stopping instead.
    bool awaitTurn(std::uint64_t n, const std::function<void()> &whileWaiting = {});
    // Ends the current turn: the next one comes.
    void endTurn();

private:
    void stop();

    bool m_two;
    std::atomic<bool> m_stopped{false};
    std::mutex m_mutex;
    std::condition_variable m_turnChanged;
    std::uint64_t m_turn = 0;
};
