#pragma once
// Drives the real modal boxes and dialogs in tests: the action runs once the
// next modal widget is shown, inside its event loop, and a watchdog closes a
// box that a failing test left open, so that a fault cannot hang the run.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

template <typename Widget>
void whenModalShows(std::function<void(Widget &)> action)
{
    QTimer::singleShot(0, [action] {
        auto *widget = qobject_cast<Widget *>(QApplication::activeModalWidget());
        if (widget)
            action(*widget);
    });
    QTimer::singleShot(5000, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->done(-1);
    });
}
