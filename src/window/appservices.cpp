#include "window/appservices.h"

#include "textfiles/errors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Makes `window` Qt's active window again, with `focus` focused, when Qt
// reports none active although no box has come since: after a file dialog
// closes, Qt 6.4 on X sometimes misses the focus coming back to the window,
// and assistive technologies, which follow Qt's active window, then hear
// nothing more until the user switches windows and back.
void regainActiveWindow(const QPointer<QWidget> &window, const QPointer<QWidget> &focus)
{
    if (!window || !window->isVisible() || QApplication::activeWindow() || QApplication::activeModalWidget())
        return;
    QApplication::setActiveWindow(window);
    if (focus && focus->window() == window)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

// How long after a dialog closes the focus may still come back on its own:
// Qt's X plugin waits 400 ms for it before it reports no active window.
constexpr int kFocusReturnMs = 600;

// Remembers the active window and the focused control, and gives both back
// when a modal box or dialog has closed.
class ActiveWindowKeeper {
public:
    ActiveWindowKeeper() : m_window(QApplication::activeWindow()), m_focus(QApplication::focusWidget()) {}
    ~ActiveWindowKeeper()
    {
        if (m_window)
            m_window->activateWindow();
        if (m_focus)
            m_focus->setFocus(Qt::OtherFocusReason);
        // Only the last box's window and focus: an earlier one's are stale.
        static unsigned s_lastClosed = 0;
        if (m_window)
            QTimer::singleShot(kFocusReturnMs, m_window, [window = m_window, focus = m_focus, closed = ++s_lastClosed] {
                if (closed == s_lastClosed)
                    regainActiveWindow(window, focus);
            });
    }
    ActiveWindowKeeper(const ActiveWindowKeeper &) = delete;
    ActiveWindowKeeper &operator=(const ActiveWindowKeeper &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

// Lifts every override cursor, the busy cursor among them, while a box or
// dialog waits for the user, and puts them back in their order afterwards.
class CursorPause {
public:
    CursorPause()
    {
        while (const QCursor *cursor = QGuiApplication::overrideCursor()) {
            m_saved.push_back(*cursor);
            QGuiApplication::restoreOverrideCursor();
        }
    }
    ~CursorPause()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            QGuiApplication::setOverrideCursor(*it);
    }
    CursorPause(const CursorPause &) = delete;
    CursorPause &operator=(const CursorPause &) = delete;

private:
    std::vector<QCursor> m_saved;
};

// A Yes/No box ends only with Yes or No: QMessageBox would treat No as the
// escape button and let Esc or the close box pick it.
class YesNoBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

QMessageBox::Icon iconFor(AppServices::BoxKind kind)
{
    switch (kind) {
    case AppServices::BoxKind::Error:
        return QMessageBox::Critical;
    case AppServices::BoxKind::Question:
        return QMessageBox::Question;
    case AppServices::BoxKind::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A box as a screen reader hears it: by its kind, as its icon shows it. Qt
// makes every box an alert, which Orca calls "警告" (warning), a success and
// the summary alike. An error stays an alert; the others are dialogs, and
// each box's name starts with its kind. What the box shows is unchanged.
constexpr char kKindProperty[] = "newaddrBoxKind";

const char *kindWord(AppServices::BoxKind kind)
{
    switch (kind) {
    case AppServices::BoxKind::Error:
        return "错误";
    case AppServices::BoxKind::Question:
        return "询问";
    case AppServices::BoxKind::Information:
        return "信息";
    }
    return "";
}

class BoxAccessible : public QAccessibleWidget {
public:
    BoxAccessible(QMessageBox *box, AppServices::BoxKind kind)
        : QAccessibleWidget(box, kind == AppServices::BoxKind::Error ? QAccessible::AlertMessage : QAccessible::Dialog),
          m_kind(kind)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto *box = static_cast<const QMessageBox *>(widget());
        switch (t) {
        case QAccessible::Name: {
            const QString title = box->windowTitle();
            return QString::fromUtf8(kindWord(m_kind)) + QStringLiteral("：") + (title.isEmpty() ? box->text() : title);
        }
        case QAccessible::Description:
            return QString::fromUtf8(kindWord(m_kind));
        case QAccessible::Value:
            return box->text();
        case QAccessible::Help:
            return box->informativeText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

private:
    AppServices::BoxKind m_kind;
};

QAccessibleInterface *boxAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String("QMessageBox") || !object)
        return nullptr;
    const QVariant kind = object->property(kKindProperty);
    if (!kind.isValid())
        return nullptr;
    return new BoxAccessible(static_cast<QMessageBox *>(object), static_cast<AppServices::BoxKind>(kind.toInt()));
}

// What a title bar takes beside its caption: the window's icon and its
// buttons, with room for a bolder font than the box's own.
constexpr int kTitleBarChrome = 160;

// A short text makes a narrow box, whose title bar then cuts the caption to a
// few letters ("P… 1" for "Project1" over "Out of memory."): the box is made
// at least as wide as its caption needs.
void keepCaptionWhole(QMessageBox &box, const QString &caption)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const int wanted = QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarChrome;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

AppServices::BoxAnswer AppServices::messageBox(const QString &text, const QString &caption, BoxKind kind)
{
    const bool yesNo = asksYesNo(kind);
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    // Owned by the active window, so that the box stays over it: a box without
    // an owner can fall behind the window on Windows, which then looks hung.
    // Still modal to the whole program, as the window's other panes and boxes
    // must wait too.
    QWidget *owner = QApplication::activeWindow();
    std::unique_ptr<QMessageBox> box =
        yesNo ? std::make_unique<YesNoBox>(owner) : std::make_unique<QMessageBox>(owner);
    box->setIcon(iconFor(kind));
    static const bool heardByKind = [] {
        QAccessible::installFactory(boxAccessible);
        return true;
    }();
    (void)heardByKind;
    box->setProperty(kKindProperty, static_cast<int>(kind));
    box->setWindowTitle(caption);
    box->setTextFormat(Qt::PlainText);
    box->setText(shown);
    box->setWindowModality(Qt::ApplicationModal);
    keepCaptionWhole(*box, caption);
    if (yesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }

    ActiveWindowKeeper keeper;
    CursorPause pause;
    // The owner may be destroyed while the box waits, and the box with it.
    QPointer<QMessageBox> alive(box.get());
    box->exec();
    if (!alive) {
        (void)box.release();
        return defaultAnswer(kind);
    }
    if (yesNo && box->clickedButton() == box->button(QMessageBox::No))
        return BoxAnswer::No;
    return defaultAnswer(kind);
}

void AppServices::showError(const std::exception &e)
{
    const std::string text = errorBoxText(errorMessage(e));
    messageBox(QString::fromStdString(text), title(), BoxKind::Error);
}

bool AppServices::execFileDialog(QFileDialog &dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    ActiveWindowKeeper keeper;
    // Over the window it serves, so that the window manager gives the focus
    // back to that window when the dialog closes.
    if (QWidget *window = QApplication::activeWindow(); window && !dialog.parentWidget())
        dialog.setParent(window, dialog.windowFlags());
    CursorPause pause;
    return dialog.exec() == QDialog::Accepted;
}

void AppServices::processPendingEvents()
{
    QApplication::processEvents(QEventLoop::AllEvents);
}

QString AppServices::title() const
{
    return applicationTitle(QCoreApplication::applicationFilePath());
}

QString AppServices::applicationTitle(const QString &programPath)
{
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    // The first character stays as it is; a surrogate pair counts as one.
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(first) + name.mid(first).toLower();
}

std::string AppServices::errorBoxText(const std::string &message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

void runGuarded(AppServices &services, const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        services.showError(e);
    }
}

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
