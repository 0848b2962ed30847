#pragma once
// Work that would block the window, run on another thread while the window
// thread keeps calling `whileWaiting` (which handles its events) every few
// milliseconds. Returns what the work returns, or throws what it throws; when
// `whileWaiting` throws, the work is waited for and what it returns is
// destroyed, so that it must own what it made. The work must not touch what
// the window's events may change: see ListPane, which holds its text still.

#include <chrono>
#include <functional>
#include <future>
#include <utility>

// The steps of work run aside at which tests may hold the worker, to act on
// the window while it is provably there.
enum class AsideStep { CreateLoader, AddData };

// Called on the worker just before each step; empty in the program. Set only
// while no work runs aside.
inline std::function<void(AsideStep)> &asideStepHook()
{
    static std::function<void(AsideStep)> hook;
    return hook;
}

inline void reachAsideStep(AsideStep step)
{
    if (const auto &hook = asideStepHook())
        hook(step);
}

template <typename Work, typename WhileWaiting>
auto runAside(Work &&work, WhileWaiting &&whileWaiting)
{
    auto done = std::async(std::launch::async, std::forward<Work>(work));
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        whileWaiting();
    return done.get();
}
