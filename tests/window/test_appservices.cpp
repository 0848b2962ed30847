#include "support/boxdriver.h"
#include "support/scriptedservices.h"
#include "textfiles/errors.h"
#include "window/appservices.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <new>

namespace {

using Kind = AppServices::BoxKind;
using Answer = AppServices::BoxAnswer;

TEST(ErrorBoxText, AddsFullStopOnlyAfterCharactersAboveIt)
{
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Cannot open file", "Cannot open file."},
        {"Cannot open file.", "Cannot open file."},
        {"ends in blank ", "ends in blank "},
        {"ends in break\r\n", "ends in break\r\n"},
        {"x-", "x-"},      // 45, below "."
        {"x/", "x/."},     // 47, above "."
        {"x)", "x)"},
        {"x0", "x0."},
        {"无法打开文件", "无法打开文件."}, // a multi-byte character counts as above
        {"\xff", "\xff."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppServices::errorBoxText(c.message), c.shown) << c.message;
}

TEST(ApplicationTitle, FileNameCutAtFirstDotWithTheRestInLowerCase)
{
    const struct {
        const char *path;
        const char *title;
    } cases[] = {
        {"/usr/bin/Project1", "Project1"},
        {"/mnt/c/Tools/ABC.EXE", "Abc"},
        {"abc.def.exe", "abc"},
        {"/opt/MyTool", "Mytool"},
        {"/opt/aBC", "abc"},
        {"/opt/ÄÖÜ.EXE", "Äöü"},
        // Letters beyond the basic plane, two UTF-16 units each, are kept or
        // lowered whole: the Deseret capital 𐐀 lowers to 𐐨.
        {"/opt/𐐀𐐀.EXE", "𐐀𐐨"},
        {"/opt/A𐐀.EXE", "A𐐨"},
        {"/opt/.hidden", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppServices::applicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}

TEST(ShowError, ErrorBoxWithTitleCaptionAndFullStopRule)
{
    ScriptedServices services;
    services.showError(EFOpenError("Cannot open file \"/tmp/x\". No such file or directory"));
    services.showError(std::bad_alloc());
    services.showError(Exception("已经结束."));

    ASSERT_EQ(services.boxes.size(), 3u);
    EXPECT_EQ(services.boxes[0].text, "Cannot open file \"/tmp/x\". No such file or directory.");
    EXPECT_EQ(services.boxes[0].kind, Kind::Error);
    EXPECT_EQ(services.boxes[0].caption, services.title());
    EXPECT_EQ(services.boxes[1].text, "Out of memory.");
    EXPECT_EQ(services.boxes[2].text, QStringLiteral("已经结束."));
    EXPECT_EQ(AppServices::applicationTitle(QCoreApplication::applicationFilePath()), services.title());
}

TEST(RunGuarded, HandsTheErrorToTheDisplayAndGoesOn)
{
    ScriptedServices services;
    bool ran = false;
    runGuarded(services, [&] {
        ran = true;
        throw EWriteError("Stream write error");
    });
    runGuarded(services, [] {});
    EXPECT_TRUE(ran);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Stream write error.");
    EXPECT_EQ(services.errors, std::vector<std::string>{"Stream write error"});
}

// The real QMessageBox, driven by keys.
struct BoxSeen {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString caption;
    QWidget *parent = nullptr;
    bool isWindow = false;
    Qt::WindowModality modality = Qt::NonModal;
    bool openAfterEscape = false;
    QAccessible::Role role = QAccessible::NoRole;
    QString accessibleName;
    QString accessibleValue;
};

Answer showAndPress(Kind kind, std::vector<int> keys, BoxSeen &seen, const QString &text = QStringLiteral("a\r\nb"))
{
    whenModalShows<QMessageBox>([&seen, keys](QMessageBox &box) {
        seen.shown = true;
        seen.icon = box.icon();
        seen.text = box.text();
        seen.caption = box.windowTitle();
        seen.parent = box.parentWidget();
        seen.isWindow = box.isWindow();
        seen.modality = box.windowModality();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
        seen.role = accessible->role();
        seen.accessibleName = accessible->text(QAccessible::Name);
        seen.accessibleValue = accessible->text(QAccessible::Value);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            QTest::keyClick(&box, static_cast<Qt::Key>(keys[i]));
            if (i == 0 && keys[i] == Qt::Key_Escape)
                seen.openAfterEscape = box.isVisible();
        }
    });
    AppServices services;
    return services.messageBox(text, QStringLiteral("提示"), kind);
}

TEST(RealMessageBox, OkBoxesCloseWithEnterOrEscapeAndAnswerOk)
{
    for (Kind kind : {Kind::Information, Kind::Error}) {
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            BoxSeen seen;
            EXPECT_EQ(showAndPress(kind, {key}, seen), Answer::Ok) << testing::PrintToString(kind) << " " << key;
            ASSERT_TRUE(seen.shown);
            EXPECT_EQ(seen.icon, kind == Kind::Information ? QMessageBox::Information : QMessageBox::Critical);
            EXPECT_EQ(seen.text, "a\nb");
            EXPECT_EQ(seen.caption, QStringLiteral("提示"));
            // No window is active here, so the box has no owner.
            EXPECT_EQ(seen.parent, nullptr);
            EXPECT_EQ(seen.modality, Qt::ApplicationModal);
        }
    }
}

// A screen reader tells a box's kind by its role and its name, as the icon
// shows it: only an error is an alert; the text it reads is the box's own.
TEST(RealMessageBox, IsHeardByItsKind)
{
    const struct {
        Kind kind;
        int key;
        QAccessible::Role role;
        const char *name;
    } cases[] = {
        {Kind::Information, Qt::Key_Return, QAccessible::Dialog, "信息：提示"},
        {Kind::Question, Qt::Key_Return, QAccessible::Dialog, "询问：提示"},
        {Kind::Error, Qt::Key_Return, QAccessible::AlertMessage, "错误：提示"},
    };
    for (const auto &c : cases) {
        BoxSeen seen;
        showAndPress(c.kind, {c.key}, seen);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.role, c.role) << c.name;
        EXPECT_EQ(seen.accessibleName, QString::fromUtf8(c.name));
        EXPECT_EQ(seen.accessibleValue, QStringLiteral("a\nb")) << c.name;
        EXPECT_EQ(seen.caption, QStringLiteral("提示")) << c.name; // the title bar as it was
    }
}

// The window that owns a box may be destroyed while the box waits, and the
// box with it; the call then ends with the default answer.
TEST(RealMessageBox, EndsWithTheDefaultAnswerWhenItsWindowIsDestroyed)
{
    auto *window = new QWidget;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    bool shown = false;
    whenModalShows<QMessageBox>([&](QMessageBox &) {
        shown = true;
        delete window;
    });
    AppServices services;
    EXPECT_EQ(services.messageBox(QStringLiteral("覆盖?"), QStringLiteral("提示"), Kind::Question), Answer::Yes);
    EXPECT_TRUE(shown);
}

// A title bar cuts a caption wider than the box leaves it: an error box of
// "Out of memory." showed its caption "Project1" as "P… 1".
TEST(RealMessageBox, IsWideEnoughForItsWholeCaption)
{
    for (const char *caption : {"Project1", "提取最新宝贝地址的程序出了一个错误"}) {
        int width = 0;
        int captionWidth = 0;
        whenModalShows<QMessageBox>([&](QMessageBox &box) {
            QFont bold = box.font();
            bold.setBold(true);
            width = box.width();
            captionWidth = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
            box.accept();
        });
        AppServices services;
        services.messageBox(QStringLiteral("Out of memory."), QString::fromUtf8(caption), Kind::Error);
        EXPECT_GE(width, captionWidth + 160) << caption;
    }
}

TEST(RealMessageBox, YesNoBoxIgnoresEscapeAndDefaultsToYes)
{
    BoxSeen seen;
    EXPECT_EQ(showAndPress(Kind::Question, {Qt::Key_Escape, Qt::Key_Return}, seen), Answer::Yes);
    EXPECT_TRUE(seen.openAfterEscape);
    EXPECT_EQ(seen.icon, QMessageBox::Question);

    whenModalShows<QMessageBox>([](QMessageBox &box) {
        box.close(); // the close box does nothing either
        if (box.isVisible())
            box.button(QMessageBox::No)->click();
    });
    AppServices services;
    const Answer answer = services.messageBox(QStringLiteral("覆盖?"), QStringLiteral("提示"), Kind::Question);
    EXPECT_EQ(answer, Answer::No);
}

TEST(RealMessageBox, StaysOverTheActiveWindowAndGivesItBackItsFocus)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    second->setFocus();

    BoxSeen seen;
    showAndPress(Kind::Information, {Qt::Key_Return}, seen);
    ASSERT_TRUE(seen.shown);
    // Owned by the active window, so that it stays over it (an ownerless box
    // could fall behind it on Windows), yet a window of its own and modal to
    // the whole program.
    EXPECT_EQ(seen.parent, &window);
    EXPECT_TRUE(seen.isWindow);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    QTest::qWait(0);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), second);

    // The same after a file dialog, here cancelled with Esc. The dialog sits
    // over the window, so that the window manager hands the focus back to it.
    first->setFocus();
    bool dialogShown = false;
    whenModalShows<QFileDialog>([&](QFileDialog &dialog) {
        dialogShown = true;
        EXPECT_EQ(dialog.parentWidget(), &window);
        EXPECT_TRUE(dialog.isWindow());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    AppServices services;
    EXPECT_FALSE(services.execFileDialog(dialog));
    EXPECT_TRUE(dialogShown);
    QTest::qWait(0);
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), first);

    // Where Qt misses the focus coming back (as on X, now and then), the
    // window is made active again, its focus with it, as a screen reader
    // follows Qt's active window.
    whenModalShows<QFileDialog>([&](QFileDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(services.execFileDialog(dialog));
    QTest::qWait(50); // the window's own activation is through
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }, 3000));
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST(BusyCursor, ShowsTheWaitCursorUntilItsScopeEndsAlsoByAnError)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ScriptedServices services;
    Qt::CursorShape during = Qt::ArrowCursor;
    runGuarded(services, [&] {
        BusyCursor busy;
        during = QGuiApplication::overrideCursor()->shape();
        throw EFOpenError("Cannot open file \"/x\". Permission denied");
    });
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_FALSE(services.boxes[0].busyCursor);
}

TEST(BusyCursor, RealBoxesAndFileDialogsLiftItWhileTheyWait)
{
    AppServices services;
    BusyCursor busy;
    bool liftedInBox = false; // stays false when no box shows
    whenModalShows<QMessageBox>([&](QMessageBox &box) {
        liftedInBox = QGuiApplication::overrideCursor() == nullptr;
        QTest::keyClick(&box, Qt::Key_Return);
    });
    services.messageBox(QStringLiteral("文件不存在，请重新选择！"), QStringLiteral("提示"), Kind::Information);
    EXPECT_TRUE(liftedInBox);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    bool liftedInDialog = false;
    whenModalShows<QFileDialog>([&](QFileDialog &dialog) {
        liftedInDialog = QGuiApplication::overrideCursor() == nullptr;
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    services.execFileDialog(dialog);
    EXPECT_TRUE(liftedInDialog);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

} // namespace
