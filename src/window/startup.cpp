#include "window/startup.h"

#include "window/appservices.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <exception>

QTranslator *installQtTranslation(QApplication &app, const QLocale &locale)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

QIcon programIcon()
{
    // The resources live in a static library, where nothing else would pull
    // them in; they are registered once.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
    return QIcon(QStringLiteral(":/icons/newaddresses.png"));
}

void centreOnScreen(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize outer = window.frameGeometry().size();
    window.move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

int runProgram(QApplication &app, AppServices &services,
               const std::function<std::unique_ptr<QWidget>()> &makeWindow)
{
    std::unique_ptr<QWidget> window;
    try {
        window = makeWindow();
    } catch (const std::exception &e) {
        // No event loop to go back to: show the error and end.
        services.showError(e);
        return 1;
    }
    centreOnScreen(*window);
    window->show();
    centreOnScreen(*window); // again, now that the frame's size may be known
    return app.exec();
}
