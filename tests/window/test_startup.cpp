/*
 * Tests how the program starts and ends, by running runProgram on the test process's own
 * QApplication with a factory that builds the window or throws. ScriptedServices records the
 * message boxes, so a test can check them after the event loop has returned its exit code. A test
 * that acts on the running window queues a zero timer first, because runProgram does not return
 * until the window has closed. The centring and translation helpers are called directly, without
 * runProgram.
 */
#include "window/startup.h"

#include "support/scriptedservices.h"
#include "support/summarybox.h"
#include "textfiles/errors.h"
#include "window/listpane.h"
#include "window/unit1.h"

#include <QApplication>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(Startup, WindowThatCannotBeBuiltShowsAnErrorAndEndsWithOne)
{
    auto &app = *qApp;
    ScriptedServices services;
    const int code = runProgram(static_cast<QApplication &>(app), services,
                                []() -> std::unique_ptr<QWidget> { throw std::bad_alloc(); });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Out of memory.");
    EXPECT_EQ(services.boxes[0].caption, services.title());
    EXPECT_EQ(services.boxes[0].kind, AppServices::BoxKind::Error);
}

TEST(Startup, WindowStartsCentredWithFocusInTheLatestPaneAndClosingEndsWithZero)
{
    ScriptedServices services;
    TForm1 *shown = nullptr;
    QRect geometry;
    QString focus;
    // Runs once events are handled, when the factory below has set `shown`. Geometry and focus are
    // copied out before the close, since the window belongs to the pointer handed to runProgram
    // and may be gone when that returns.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
        geometry = shown->frameGeometry();
        focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        shown->close();
    });
    const int code = runProgram(*static_cast<QApplication *>(qApp), services, [&]() -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<TForm1>(services);
        shown = window.get();
        return window;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(focus, "mmo1");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A frame larger than the screen starts at 0 so that its top left corner stays reachable: 950
    // wide on a screen of 800 would give -75.
    EXPECT_EQ(geometry.left(), std::max(0, (screen.width() - geometry.width()) / 2));
    EXPECT_EQ(geometry.top(), std::max(0, (screen.height() - geometry.height()) / 2));
    EXPECT_TRUE(services.boxes.empty());
}

// A window manager that puts its frame round the window after it shows: the
// window, centred by its client area alone, stands low by half the title bar
// until it is centred again. The offscreen platform gives every window a
// small frame; the frame "comes" with the move or resize event that follows.
TEST(Startup, AWindowIsCentredAgainOnceItsFrameComesAndThenLeftWhereTheUserPutsIt)
{
    for (const QEvent::Type type : {QEvent::Move, QEvent::Resize}) {
        QWidget window;
        window.resize(300, 200);
        window.show();
        window.move(0, 0);
        // Delivers the events of the show and the move now, so that the one sent by hand below is
        // the first that centreOnceFramed sees.
        QApplication::processEvents();
        // Without a frame, centring by the client area and by the frame would give the same place,
        // and the test would prove nothing.
        ASSERT_NE(window.frameGeometry().size(), window.size());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint centred((screen.width() - window.frameGeometry().width()) / 2,
                             (screen.height() - window.frameGeometry().height()) / 2);

        centreOnceFramed(window);
        if (type == QEvent::Move) {
            QMoveEvent event(window.pos(), window.pos());
            QApplication::sendEvent(&window, &event);
        } else {
            QResizeEvent event(window.size(), window.size());
            QApplication::sendEvent(&window, &event);
        }
        EXPECT_EQ(window.frameGeometry().topLeft(), centred) << type;

        // Where the user moves it next, it stays.
        window.move(10, 20);
        QApplication::processEvents();
        // A second event of the kind that set off the centring: if the window were still being
        // watched, this would pull it back to the middle.
        QMoveEvent moved(window.pos(), centred);
        QApplication::sendEvent(&window, &moved);
        QApplication::processEvents();
        EXPECT_EQ(window.pos(), QPoint(10, 20)) << type;
    }
}

TEST(Startup, ClosingDuringAnExtractionEndsAfterTheSummaryWithZero)
{
    ScriptedServices services;
    TForm1 *shown = nullptr;
    services.onPendingEvents = [&] { shown->close(); };
    QTimer::singleShot(0, [&] {
        // Keys 0 to 49999, of which the previous list holds only 0: 50000 latest, 2 previous, 1 in
        // both and 49999 new, the numbers the summary must show.
        std::string latest = "id=0";
        for (int i = 1; i < 50000; ++i)
            latest += "\r\nhttps://item.example.com/item.htm?id=" + std::to_string(i);
        shown->mmo1->append(latest);
        shown->mmo2->append("id=0\r\nid=900000");
        shown->Button1->click();
    });
    const int code = runProgram(*static_cast<QApplication *>(qApp), services, [&]() -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<TForm1>(services);
        shown = window.get();
        return window;
    });
    EXPECT_EQ(code, 0);
    EXPECT_GT(services.pendingEventCalls, 0);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, summaryBoxText(50000, 2, 1, 49999));
}

TEST(Startup, QtTextsFollowTheLanguageThroughQtsTranslations)
{
    auto &app = *static_cast<QApplication *>(qApp);
    EXPECT_EQ(installQtTranslation(app, QLocale(QLocale::Cherokee)), nullptr);
    QTranslator *chinese = installQtTranslation(app, QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_NE(chinese, nullptr);
    // Message-box buttons, and the texts of the panes' edit menu.
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "OK"), "OK");
    for (const char *text : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"})
        EXPECT_NE(QCoreApplication::translate("QWidgetTextControl", text), QString::fromUtf8(text)) << text;
    // The translator acts on the whole application, so later tests in this process would otherwise
    // get Chinese texts.
    QCoreApplication::removeTranslator(chinese);
    delete chinese;
}

} // namespace
