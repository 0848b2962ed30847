#include "window/startup.h"

#include "window/appservices.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};

struct GuardState {
    const char *programName = nullptr;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
};

GuardState *guardState = nullptr;

} // namespace

DisplayGuard::DisplayGuard(const char *programName)
{
    guardState = new GuardState{programName, nullptr, {}};
    guardState->previous = qInstallMessageHandler(&DisplayGuard::handle);
}

DisplayGuard::~DisplayGuard()
{
    std::unique_ptr<GuardState> state(guardState);
    guardState = nullptr;
    qInstallMessageHandler(state->previous);
    for (const HeldMessage &m : state->held) {
        const QByteArray category = m.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        qt_message_output(m.type, context, m.text);
    }
}

std::string DisplayGuard::message(const char *programName, const char *display)
{
    std::string line = std::string(programName) + ": 无法显示窗口：";
    if (!display || !*display)
        return line + "没有可用的图形显示（未设置 DISPLAY）。\n";
    return line + "连接不到图形显示 " + display + "。\n";
}

void DisplayGuard::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        guardState->held.push_back({type, QString::fromUtf8(context.category), text});
        return;
    }
    const std::string line = message(guardState->programName, std::getenv("DISPLAY"));
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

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

namespace {

// How long a shown window waits for a window manager's frame.
constexpr int kFrameWaitMs = 2000;

// Centres the window once more when the window manager has put its frame
// round it: only then is the frame's size known, and a window centred by its
// client area alone stands low by half the title bar. Lets go after that, or
// when no frame has come in time, as without a window manager.
class CentreOnceFramed : public QObject {
public:
    explicit CentreOnceFramed(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
        QTimer::singleShot(kFrameWaitMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const bool placed = event->type() == QEvent::Move || event->type() == QEvent::Resize;
        if (placed && m_window.frameGeometry().size() != m_window.size()) {
            m_window.removeEventFilter(this);
            centreOnScreen(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QWidget &m_window;
};

} // namespace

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

void centreOnceFramed(QWidget &window)
{
    new CentreOnceFramed(window);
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
    centreOnScreen(*window); // again, in case the frame's size is known already
    centreOnceFramed(*window);
    return app.exec();
}
