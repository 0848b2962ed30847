#pragma once
// Start-up and end of the program, apart from main so that tests can run it
// with a window that fails to build.

#include <QIcon>
#include <QLocale>

#include <functional>
#include <memory>

class AppServices;
class QApplication;
class QTranslator;
class QWidget;

// Installs Qt's own translation (button texts, file dialogs, edit menus) for
// `locale` into `app`, which owns it. Returns nullptr, changing nothing, when
// none is installed for that language.
QTranslator *installQtTranslation(QApplication &app, const QLocale &locale);

// The program's icon, from its resources.
QIcon programIcon();

// Places `window` at the centre of its screen, each coordinate at least 0.
void centreOnScreen(QWidget &window);

// Builds the main window with `makeWindow`, shows it centred and runs the event
// loop; returns the loop's exit code, 0 once the window is closed. When the
// window cannot be built, shows the error through `services` and returns 1.
int runProgram(QApplication &app, AppServices &services,
               const std::function<std::unique_ptr<QWidget>()> &makeWindow);
