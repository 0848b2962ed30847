/*
 * Runs one function on the calling thread and, where wanted and possible, on a second, and holds
 * what it throws until both are done. The mutex guards the turn count while the sides run:
 * awaitTurn(n) waits until endTurn has been called n times, or until stop wakes it to return
 * false.
 */
#include "core/twothreads.h"

#include <exception>
#include <system_error>
#include <thread>

void TwoThreads::run(const std::function<void(unsigned side)> &work, bool worthTwo)
{
    m_stopped = false;
    m_turn = 0;
    std::exception_ptr failures[2];
    std::thread second;
    if (m_two && worthTwo) {
        try {
            second = std::thread([&] {
                try {
                    work(1);
                } catch (...) {
                    failures[1] = std::current_exception();
                    stop();
                }
            });
        } catch (const std::system_error &) {
            // No second thread: side 0 takes all the work.
        }
    }
    try {
        work(0);
    } catch (...) {
        failures[0] = std::current_exception();
        stop();
    }
    // Joined before any rethrow: the second thread uses locals of this call, and destroying a
    // joinable std::thread ends the program.
    if (second.joinable())
        second.join();
    m_turn = 0;
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

void TwoThreads::stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_turnChanged.notify_all();
}

bool TwoThreads::awaitTurn(std::uint64_t n, const std::function<void()> &whileWaiting)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_turn != n && !stopped()) {
        if (!whileWaiting) {
            m_turnChanged.wait(lock);
            continue;
        }
        m_turnChanged.wait_for(lock, std::chrono::milliseconds(5));
        if (m_turn != n && !stopped()) {
            // Released so that the other side can end its turn while whileWaiting runs.
            lock.unlock();
            whileWaiting();
            lock.lock();
        }
    }
    return !stopped();
}

void TwoThreads::endTurn()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_turn;
    m_turnChanged.notify_all();
}
