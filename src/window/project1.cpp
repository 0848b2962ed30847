// The program's start-up: the application, Qt's translation, the main window.
#include "appservices.h"
#include "startup.h"
#include "unit1.h"

#include <QApplication>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A pane of a million lines lives in a few large buffers. With transparent huge
// pages the system fills them in a fraction of the time, which keeps the window
// responsive while they grow. glibc takes this setting only from the
// environment at start, so the program starts itself again once with it.
void restartWithHugePages(char **argv)
{
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb"))
        return;
    std::string value = "glibc.malloc.hugetlb=1";
    if (tunables && *tunables)
        value = std::string(tunables) + ":" + value;
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Could not restart: go on as we are.
}

} // namespace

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
