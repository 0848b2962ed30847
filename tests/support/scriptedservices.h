#pragma once
// Application services for tests: message boxes and file dialogs answer from
// queues instead of waiting for a user, and everything shown is recorded.

#include "support/qtprinters.h"
#include "window/appservices.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

// Names in failure messages instead of the bytes of an enum.
void PrintTo(AppServices::BoxKind kind, std::ostream *os);
void PrintTo(AppServices::BoxAnswer answer, std::ostream *os);

class ScriptedServices : public AppServices {
public:
    struct Box {
        QString text;
        QString caption;
        BoxKind kind = BoxKind::Information;
        bool busyCursor = false; // a busy cursor was on when it was asked for
    };
    struct Dialog {
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        QFileDialog::Options options;
        QStringList nameFilters;
        QString defaultSuffix;
        QString folder; // where it opens
        bool busyCursor = false;
    };

    // Every form in the tests makes its empty panes' buffers as large ones
    // are made, on another thread.
    ScriptedServices() { pacing.backgroundBufferBytes = 0; }

    // Answers for the next boxes; a box with nothing queued answers as its
    // default button would: Ok, or Yes for a Yes/No box.
    std::deque<BoxAnswer> boxAnswers;
    // Answers for the next file dialogs: a path accepts the dialog with that
    // name typed into it, nullopt cancels it. Nothing queued cancels.
    std::deque<std::optional<QString>> dialogAnswers;
    // Runs at every processPendingEvents, after the pending events; may be empty.
    std::function<void()> onPendingEvents;

    std::vector<Box> boxes;
    std::vector<std::string> errors; // messages of the errors shown, as given
    std::vector<Dialog> dialogs;
    int pendingEventCalls = 0;

    BoxAnswer messageBox(const QString &text, const QString &caption, BoxKind kind) override;
    void showError(const std::exception &e) override;
    bool execFileDialog(QFileDialog &dialog) override;
    void processPendingEvents() override;
};
