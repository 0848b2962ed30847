#pragma once
// A long command's pacing and its progress box. Pending events are handled
// every few milliseconds; once a run has lasted longer than the delay, a small
// box shows its step and how far it is, so that short runs look as they
// always did. Only an import can be cancelled: the extraction and the export
// run to the end, and Esc leaves their box alone. The box does not block the
// window, which the run lock keeps unchanged: closing the window stays
// possible, as TForm1 handles it.

#include "window/appservices.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class ProgressBox;

class RunProgress {
public:
    enum class Step { Import, Extraction, Export, Paste };

    // Starts a run: becomes services.activeRun and tells services.onRunChanged.
    RunProgress(AppServices &services, Step step);
    // Ends the run. The box is gone and the window that was active is active
    // again before the caller shows any message.
    ~RunProgress();
    RunProgress(const RunProgress &) = delete;
    RunProgress &operator=(const RunProgress &) = delete;

    // Notes that `done` of `total` is done and, once the event interval has
    // passed, calls handleEvents. Returns false once the run is cancelled.
    bool pace(std::uint64_t done, std::uint64_t total);
    // Notes how far the run is without handling events.
    void setDone(std::uint64_t done, std::uint64_t total);
    // Shows the box once the delay has passed, then handles pending events.
    void handleEvents();

    // Asks an import to stop at its next pace; does nothing for other steps.
    void cancel();
    bool cancelled() const { return m_cancelled; }
    bool cancellable() const { return m_step == Step::Import; }
    // Whether the progress box is on screen.
    bool isShown() const;

private:
    void showBox();

    AppServices &m_services;
    Step m_step;
    AppServices::Pacing::Clock::time_point m_start;
    AppServices::Pacing::Clock::time_point m_lastEvents;
    std::uint64_t m_done = 0;
    std::uint64_t m_total = 0;
    bool m_cancelled = false;
    RunProgress *m_outer;
    std::unique_ptr<ProgressBox> m_box;
    QPointer<QWidget> m_activeBefore;
};
