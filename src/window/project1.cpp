// The program's start-up: the application, Qt's translation, the main window.
#include "appservices.h"
#include "hugepages.h"
#include "startup.h"
#include "unit1.h"

#include <QApplication>
#include <QWidget>

#include <csignal>

int main(int argc, char **argv)
{
    restartWithHugePages(argv);
    // Past a file-size limit, an export should fail with a message and keep
    // the old file, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    installQtTranslation(app, QLocale::system());
    // Boxes and dialogs carry the icon too; the desktop matches the window to
    // its menu entry by this name.
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("newaddresses"));
    AppServices services;
    return runProgram(app, services, [&services]() -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<TForm1>(services);
        Form1 = window.get();
        return window;
    });
}
