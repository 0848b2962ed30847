#pragma once
// Holds the worker of runAside just before one of its steps, so that a test
// can act on the window while the worker is provably there, then lets it go
// on. The window's thread keeps handling events meanwhile, since the work is
// not done.

#include "window/aside.h"

#include <condition_variable>
#include <mutex>

class AsideLatch {
public:
    // Holds the worker the `nth` time (from 1) it reaches `step`.
    explicit AsideLatch(AsideStep step, int nth = 1) : m_step(step), m_nth(nth)
    {
        asideStepHook() = [this](AsideStep reached) { hold(reached); };
    }
    // Lets a held worker go and removes the hook; only once no work runs aside.
    ~AsideLatch()
    {
        release();
        asideStepHook() = nullptr;
    }
    AsideLatch(const AsideLatch &) = delete;
    AsideLatch &operator=(const AsideLatch &) = delete;

    // True while the worker waits at the step.
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    // True once the worker was held and let go.
    bool released() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_released;
    }
    // Lets the worker go on; it is not held again.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    void hold(AsideStep reached)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (reached != m_step || ++m_count != m_nth || m_released)
            return;
        m_holding = true;
        m_wake.wait(lock, [this] { return m_released; });
        m_holding = false;
    }

    const AsideStep m_step;
    const int m_nth;
    int m_count = 0;
    bool m_holding = false;
    bool m_released = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
};
