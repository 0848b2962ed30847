// The program's start-up: the application, Qt's translation, the main window.
#include "process/setup.h"
#include "window/appservices.h"
#include "window/startup.h"
#include "window/unit1.h"

#include <QApplication>
#include <QWidget>

#include <optional>

int main(int argc, char **argv)
{
    setUpProcess(argv);
    std::optional<DisplayGuard> guard(std::in_place, "Project1");
    QApplication app(argc, argv);
    guard.reset();
    installQtTranslation(app, QLocale::system());
    // Boxes and dialogs carry the icon too; the desktop matches the window to
    // its menu entry by this name.
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("newaddresses"));
    AppServices services;
    return runProgram(app, services, [&services]() -> std::unique_ptr<QWidget> {
        return std::make_unique<TForm1>(services);
    });
}
