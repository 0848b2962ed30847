#pragma once
// The application's services that the commands rely on: the message box, the
// default display of errors, file dialogs, processing pending events and the
// application title. Every method is virtual so that tests can script them.

#include "window/dialogfolders.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

class QFileDialog;
class RunProgress;

class AppServices {
public:
    // The boxes the program shows, and the buttons that close them. The values
    // are the numbers the original platform gives them, so that a recorded box
    // reads as there; nothing computes with them.
    enum class BoxKind { Information = 0x40, Question = 0x24, Error = 0x10 };
    enum class BoxAnswer { Ok = 1, Yes = 6, No = 7 };

    virtual ~AppServices() = default;

    // Shows an application-modal box, owned by the active window if there is
    // one so that it stays over that window, and returns the button that
    // closed it: Ok for Information and Error, Yes or No for Question. CR LF
    // in `text` starts a new line. In the Yes/No box Yes is the default and Esc
    // does nothing. Afterwards the window that was active is active again and
    // the focus is back where it was. A busy cursor is lifted while it waits.
    virtual BoxAnswer messageBox(const QString &text, const QString &caption, BoxKind kind);

    // Whether a box of `kind` asks Yes or No rather than showing an Ok button.
    static bool asksYesNo(BoxKind kind) { return kind == BoxKind::Question; }
    // The answer of the default button of a box of `kind`: what Enter gives.
    static BoxAnswer defaultAnswer(BoxKind kind) { return asksYesNo(kind) ? BoxAnswer::Yes : BoxAnswer::Ok; }

    // The default display of errors: an Error box with title() as caption and
    // the error's message by errorBoxText. The program then goes on.
    virtual void showError(const std::exception &e);

    // Shows `dialog`, built and configured by the caller, modally; true when the
    // user accepted it. Restores the active window and focus like messageBox.
    virtual bool execFileDialog(QFileDialog &dialog);

    // Handles every pending event and returns when none is left.
    virtual void processPendingEvents();

    // The application title, from this program file's name.
    QString title() const;

    // How the long commands (import, extraction, export) pace themselves; tests
    // shorten the delay, replace the clock or make the slices small.
    struct Pacing {
        using Clock = std::chrono::steady_clock;
        // A run that lasts longer than this shows its progress.
        std::chrono::milliseconds progressDelay{500};
        // Pending events are handled at least this often.
        std::chrono::milliseconds eventInterval{20};
        // The import and the export move the text in pieces of this size.
        std::size_t sliceBytes = 8 * 1024 * 1024;
        // A pane's buffer of this size or more is made on another thread.
        std::size_t backgroundBufferBytes = 16 * 1024 * 1024;
        // A paste of this size or more runs as a long command, as an import does.
        std::size_t largePasteBytes = 1024 * 1024;
        // The extraction scans keys on this many threads (1 or 2).
        unsigned scanThreads = 2;
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
    };
    Pacing pacing;

    // Called with true as a long command starts and with false once it has
    // ended by any path, so that the window can lock itself meanwhile; may be empty.
    std::function<void(bool running)> onRunChanged;

    // Where the file dialogs open, remembered for this run.
    DialogFolders dialogFolders;

    // The long command running now, or nullptr; set by RunProgress.
    RunProgress *activeRun = nullptr;
    // Whether the last long command to end was cancelled; set by RunProgress.
    bool lastRunCancelled = false;

    // The title for the program file `programPath`: the file name cut before its
    // first ".", every character after the first in lower case ("ABC.EXE" gives
    // "Abc").
    static QString applicationTitle(const QString &programPath);

    // The text an error box shows for `message` (UTF-8): "." is added when the
    // message is not empty and its last character is above "." (any byte of a
    // multi-byte character counts as above).
    static std::string errorBoxText(const std::string &message);
};

// Runs `command` and hands any std::exception it throws to services.showError,
// so that no exception leaves a Qt slot.
void runGuarded(AppServices &services, const std::function<void()> &command);

// Shows the wait cursor over the whole application while it lives, and the
// previous cursor again when the scope is left, by an error too. The boxes and
// file dialogs of AppServices lift it while they wait for the user.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
