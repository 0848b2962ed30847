#pragma once
// Work that would block the window, run on another thread while the window
// thread keeps calling `whileWaiting` (which handles its events) every few
// milliseconds. Returns what the work returns, or throws what it throws. The
// caller keeps the window locked meanwhile, since the work may read what an
// edit would change.

#include <chrono>
#include <future>
#include <utility>

template <typename Work, typename WhileWaiting>
auto runAside(Work &&work, WhileWaiting &&whileWaiting)
{
    auto done = std::async(std::launch::async, std::forward<Work>(work));
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        whileWaiting();
    return done.get();
}
