#pragma once
// Start-up and end of the program, apart from main so that tests can run it
// with a window that fails to build.

#include <QIcon>
#include <QLocale>

#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppServices;
class QApplication;
class QTranslator;
class QWidget;

// Held while the application object is built. Qt ends the process with an
// abort and a core dump when it cannot reach a display (none named, or an X
// server that has gone); meanwhile such a fatal message instead writes this
// program's own line to standard error and ends with exit code 1. Qt's other
// messages of that time are held back and passed on once the guard goes, so
// that a failed start shows only the one line.
class DisplayGuard {
public:
    explicit DisplayGuard(const char *programName);
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;

    // The line written when no display can be reached, for the display named
    // `display` (nullptr or empty when none is).
    static std::string message(const char *programName, const char *display);

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);
};

// Installs Qt's own translation (button texts, file dialogs, edit menus) for
// `locale` into `app`, which owns it. Returns nullptr, changing nothing, when
// none is installed for that language.
QTranslator *installQtTranslation(QApplication &app, const QLocale &locale);

// The program's icon, from its resources.
QIcon programIcon();

// Places `window` at the centre of its screen, each coordinate at least 0.
void centreOnScreen(QWidget &window);

// Centres the shown `window` once more at its first move or resize that finds
// a window manager's frame round it, and then lets go, so that the user can
// move it; lets go after two seconds too, as without a window manager.
void centreOnceFramed(QWidget &window);

// Builds the main window with `makeWindow`, shows it centred and runs the event
// loop; returns the loop's exit code, 0 once the window is closed. When the
// window cannot be built, shows the error through `services` and returns 1.
int runProgram(QApplication &app, AppServices &services,
               const std::function<std::unique_ptr<QWidget>()> &makeWindow);
