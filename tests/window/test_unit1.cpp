#include "window/unit1.h"

#include "support/asidelatch.h"
#include "support/dragdrop.h"
#include "support/failingread.h"
#include "support/panes.h"
#include "support/scriptedservices.h"
#include "support/summarybox.h"
#include "support/tempdir.h"
#include "textfiles/errors.h"
#include "window/listpane.h"
#include "window/paneaccessible.h"
#include "window/runprogress.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <limits>
#include <new>
#include <tuple>

namespace {

using Kind = AppServices::BoxKind;
using Answer = AppServices::BoxAnswer;

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }

    ScriptedServices services;
    TForm1 form{services};
};

// True when the wait cursor is the one shown over the application.
bool busy()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

struct Component {
    const char *name;
    const char *kind;
    const char *parent;
    QRect geometry;
    const char *caption;
};

const Component kLayout[] = {
    {"Panel1", "QWidget", "Form1", {0, 0, 315, 509}, nullptr},
    {"Panel5", "QWidget", "Panel1", {0, 0, 315, 32}, nullptr},
    {"lbl1", "QLabel", "Panel5", {8, 8, 144, 16}, "最新下载的宝贝地址"},
    {"mmo1", "ListPane", "Panel1", {0, 32, 315, 477}, nullptr},
    {"Panel2", "QWidget", "Form1", {635, 0, 315, 509}, nullptr},
    {"Panel4", "QWidget", "Panel2", {0, 0, 315, 33}, nullptr},
    {"Label2", "QLabel", "Panel4", {6, 8, 96, 16}, "新的宝贝地址"},
    {"mmo3", "ListPane", "Panel2", {0, 33, 315, 476}, nullptr},
    {"Panel3", "QWidget", "Form1", {0, 509, 950, 41}, nullptr},
    {"Button1", "QPushButton", "Panel3", {536, 7, 147, 25}, "提取新的宝贝地址"},
    {"Button2", "QPushButton", "Panel3", {19, 7, 75, 25}, "导入"},
    {"Button3", "QPushButton", "Panel3", {702, 7, 75, 25}, "导出"},
    {"Button4", "QPushButton", "Panel3", {114, 7, 75, 25}, "清空"},
    {"Button5", "QPushButton", "Panel3", {797, 7, 75, 25}, "清空"},
    {"Button6", "QPushButton", "Panel3", {331, 7, 75, 25}, "导入"},
    {"Button7", "QPushButton", "Panel3", {426, 7, 75, 25}, "清空"},
    {"pnl1", "QWidget", "Form1", {315, 0, 320, 509}, nullptr},
    {"pnl2", "QWidget", "pnl1", {0, 0, 320, 33}, nullptr},
    {"lbl2", "QLabel", "pnl2", {4, 8, 144, 16}, "上次下载的宝贝地址"},
    {"mmo2", "ListPane", "pnl1", {0, 33, 320, 476}, nullptr},
};

QString captionOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    return QString();
}

TEST_F(Window, ComponentsStandWhereTheLayoutPutsThem)
{
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("提取最新宝贝地址"));
    EXPECT_EQ(form.size(), QSize(950, 550));
    EXPECT_TRUE(form.windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
    EXPECT_TRUE(form.windowIcon().availableSizes().contains(QSize(256, 256)));
    for (const Component &c : kLayout) {
        auto *widget = form.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_STREQ(widget->metaObject()->className(), c.kind) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), c.parent) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        EXPECT_EQ(captionOf(widget), QString::fromUtf8(c.caption ? c.caption : "")) << c.name;
        EXPECT_TRUE(widget->isVisible() && widget->isEnabled()) << c.name;
    }
    EXPECT_EQ(form.Button1, form.findChild<QPushButton *>("Button1"));
    EXPECT_EQ(form.mmo2, form.findChild<ListPane *>("mmo2"));
}

TEST(WindowLife, Form1IsTheWindowWhileItLives)
{
    ScriptedServices services;
    {
        TForm1 form(services);
        EXPECT_EQ(Form1, &form);
    }
    EXPECT_EQ(Form1, nullptr);
}

TEST_F(Window, SideColumnsKeepTheirWidthAndTheBarItsHeightWhenResized)
{
    form.resize(1200, 700);
    QTest::qWait(0);
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, 315, 659));
    EXPECT_EQ(form.pnl1->geometry(), QRect(315, 0, 570, 659));
    EXPECT_EQ(form.Panel2->geometry(), QRect(885, 0, 315, 659));
    EXPECT_EQ(form.Panel3->geometry(), QRect(0, 659, 1200, 41));
    EXPECT_EQ(form.Panel5->geometry(), QRect(0, 0, 315, 32));
    EXPECT_EQ(form.mmo2->geometry(), QRect(0, 33, 570, 626));
    EXPECT_EQ(form.Button3->geometry(), QRect(702, 7, 75, 25));
    EXPECT_EQ(form.lbl2->geometry(), QRect(4, 8, 144, 16));
}

TEST_F(Window, TabAndShiftTabWalkTheFocusOrderAlsoFromInsideAPane)
{
    EXPECT_EQ(focusName(), "mmo1");
    const QStringList forward = {"mmo3", "Button1", "Button2", "Button3", "Button4",
                                 "Button5", "Button6", "Button7", "mmo2", "mmo1"};
    QStringList seen;
    for (int i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << focusName();
    }
    EXPECT_EQ(seen, forward);

    seen.clear();
    for (int i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        seen << focusName();
    }
    QStringList backward = {"mmo2", "Button7", "Button6", "Button5", "Button4",
                            "Button3", "Button2", "Button1", "mmo3", "mmo1"};
    EXPECT_EQ(seen, backward);
    for (ListPane *pane : {form.mmo1, form.mmo2, form.mmo3})
        EXPECT_EQ(pane->wholeText(), "");
}

TEST_F(Window, EnterReturnAndSpaceEachPressTheFocusedButton)
{
    // Nothing is queued, so the dialogs cancel and the panes are empty: each
    // press does nothing more than be counted.
    for (QPushButton *button : {form.Button1, form.Button2, form.Button3, form.Button4, form.Button5,
                                form.Button6, form.Button7}) {
        QSignalSpy clicked(button, &QPushButton::clicked);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier); // not a press
        EXPECT_EQ(clicked.size(), 3) << button->objectName().toStdString();
    }
    EXPECT_EQ(services.dialogs.size(), 9u); // three presses of each import and the export
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(Window, EachClearButtonEmptiesItsOwnPaneOnly)
{
    const struct {
        QPushButton *button;
        ListPane *pane;
    } cases[] = {{form.Button4, form.mmo1}, {form.Button7, form.mmo2}, {form.Button5, form.mmo3}};
    for (const auto &c : cases) {
        for (ListPane *pane : {form.mmo1, form.mmo2, form.mmo3}) {
            pane->clear();
            pane->append(pane->objectName().toStdString());
        }
        QTest::mouseClick(c.button, Qt::LeftButton);
        for (ListPane *pane : {form.mmo1, form.mmo2, form.mmo3}) {
            if (pane == c.pane)
                EXPECT_EQ(pane->lineCount(), 0u) << c.button->objectName().toStdString();
            else
                EXPECT_EQ(pane->wholeText(), pane->objectName().toStdString() + "\r\n");
        }
    }
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(Window, ExtractionFillsTheResultPaneAndShowsTheSummary)
{
    // Counts that all differ, so that two swapped in the text show.
    form.mmo1->append("a?id=1\r\nb?id=2\r\nc\r\nd?id=2\r\ne?id=3");
    form.mmo2->append("x?id=2\r\ny?id=3\r\nz?id=4\r\nw?id=5");
    form.mmo3->append("old");
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    EXPECT_EQ(form.mmo3->wholeText(), "a?id=1\r\nc\r\n");
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, summaryBoxText(5, 4, 3, 2));
    EXPECT_EQ(services.boxes[0].caption, QStringLiteral("提取最新宝贝地址"));
    EXPECT_EQ(services.boxes[0].kind, Kind::Information);
}

TEST_F(Window, ExtractionWithAnEmptyInputPaneChangesNothing)
{
    form.mmo3->append("kept");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    form.mmo1->append("a?id=1");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(form.mmo3->wholeText(), "kept\r\n");
    EXPECT_TRUE(services.boxes.empty());
}

// Enough new lines that the extraction hands control to the event loop: of
// the 40000 latest lines one is among the 2 previous ones.
void fillForLongRun(TForm1 &form)
{
    std::string latest = "https://item.example.com/item.htm?id=100000";
    for (int i = 1; i < 40000; ++i)
        latest += "\r\nhttps://item.example.com/item.htm?id=" + std::to_string(100000 + i);
    form.mmo1->append(latest);
    form.mmo2->append("https://item.example.com/item.htm?id=100000\r\nhttps://item.example.com/item.htm?id=99");
}

// Every button disabled but the one with the focus, every pane read-only, the
// wait cursor on.
bool locked(const TForm1 &form)
{
    bool allLocked = busy() && form.mmo1->isReadOnly() && form.mmo2->isReadOnly() && form.mmo3->isReadOnly();
    for (QPushButton *b : {form.Button1, form.Button2, form.Button3, form.Button4, form.Button5, form.Button6,
                           form.Button7})
        allLocked = allLocked && (!b->isEnabled() || b == QApplication::focusWidget());
    return allLocked && form.isRunning();
}

bool unlocked(const TForm1 &form)
{
    bool none = !busy() && !form.mmo1->isReadOnly() && !form.mmo2->isReadOnly() && !form.mmo3->isReadOnly();
    for (QPushButton *b : {form.Button1, form.Button2, form.Button3, form.Button4, form.Button5, form.Button6,
                           form.Button7})
        none = none && b->isEnabled();
    return none && !form.isRunning();
}

// The progress box never shows, however slow the run: the focus comes back at
// once. After a box it comes back with the window's reactivation, which
// takes its own time (see the test after the next).
void withoutProgressBox(AppServices &services)
{
    services.pacing.progressDelay = std::chrono::hours(1);
}

TEST_F(Window, DuringARunTheWindowIsLockedAndBusyAndAfterItTheFocusIsBackOnButton1)
{
    fillForLongRun(form);
    withoutProgressBox(services);
    int locked = 0;
    QStringList focusDuring;
    services.onPendingEvents = [&] {
        locked += ::locked(form) ? 1 : 0;
        focusDuring << focusName();
        QTest::keyClicks(form.mmo1, "typed");
        // The focused button stays enabled, but does nothing until the run ends.
        QTest::keyClick(form.Button1, Qt::Key_Space);
    };
    form.Button1->setFocus();
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    EXPECT_GT(services.pendingEventCalls, 0);
    EXPECT_EQ(locked, services.pendingEventCalls);
    EXPECT_EQ(focusDuring, QStringList(services.pendingEventCalls, QStringLiteral("Button1")));
    EXPECT_EQ(form.mmo3->lineCount(), 39999u);
    EXPECT_EQ(form.mmo1->lineCount(), 40000u); // the typing went nowhere
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, summaryBoxText(40000, 2, 1, 39999));
    EXPECT_FALSE(services.boxes[0].busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form.mmo1->isReadOnly() || form.mmo2->isReadOnly() || form.mmo3->isReadOnly());
    EXPECT_TRUE(form.Button1->isEnabled() && form.Button7->isEnabled());
    EXPECT_EQ(focusName(), "Button1");
    EXPECT_FALSE(form.isRunning());
}

TEST_F(Window, AFailedRunKeepsWhatItAppendedUnlocksAndShowsTheError)
{
    fillForLongRun(form);
    withoutProgressBox(services);
    // Fails once the first chunk has reached the result pane.
    services.onPendingEvents = [&] {
        if (form.mmo3->lineCount() > 0)
            throw std::bad_alloc();
    };
    form.Button1->setFocus();
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    EXPECT_GT(form.mmo3->lineCount(), 0u);
    EXPECT_LT(form.mmo3->lineCount(), 39999u);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Out of memory.");
    EXPECT_EQ(services.boxes[0].kind, Kind::Error);
    EXPECT_FALSE(services.boxes[0].busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form.mmo1->isReadOnly() || form.mmo3->isReadOnly());
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_EQ(focusName(), "Button1");
    EXPECT_FALSE(form.isRunning());
}

TEST_F(Window, AfterARunThatShowedItsBoxTheFocusIsBackOnButton1)
{
    fillForLongRun(form);
    services.pacing.progressDelay = std::chrono::milliseconds(0);
    bool boxShown = false;
    services.onPendingEvents = [&] { boxShown = boxShown || (services.activeRun && services.activeRun->isShown()); };
    form.Button1->setFocus();
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusName() == "Button1"; }, 5000)) << focusName().toStdString();
}

// What Ctrl+V leaves in a pane that holds "ab\r\ncd\r\nef" with a selection
// made by `select`: its bytes and where the caret ends.
struct Pasted {
    std::string text;
    long caret;
    bool undoable;
    bool ranAsCommand;
};

using Selecting = std::function<void(ListPane &)>;

void selectStream(ListPane &pane)
{
    pane.SendScintilla(QsciScintillaBase::SCI_SETSEL, 4, 9); // "cd\r\ne"
}

// Counts the long commands that start while it lives.
struct RunCounter {
    explicit RunCounter(ScriptedServices &s) : services(s), lock(s.onRunChanged)
    {
        services.onRunChanged = [this](bool running) {
            runs += running ? 1 : 0;
            lock(running);
        };
    }
    ~RunCounter() { services.onRunChanged = lock; }
    RunCounter(const RunCounter &) = delete;
    RunCounter &operator=(const RunCounter &) = delete;

    ScriptedServices &services;
    std::function<void(bool)> lock;
    int runs = 0;
};

Pasted pasteInto(ScriptedServices &services, const QString &clip, std::size_t largeFrom,
                 const Selecting &select = selectStream)
{
    services.pacing.largePasteBytes = largeFrom;
    TForm1 window(services);
    const RunCounter counter(services);
    window.mmo2->append("ab\r\ncd\r\nef");
    select(*window.mmo2);
    QApplication::clipboard()->setText(clip);
    QTest::keyClick(window.mmo2, Qt::Key_V, Qt::ControlModifier);
    return {window.mmo2->wholeText(), window.mmo2->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
            window.mmo2->isUndoAvailable(), counter.runs == 1};
}

// A large paste runs as a long command and builds the text aside, yet gives
// the bytes and the caret of the editor's own paste, whatever its breaks.
TEST_F(Window, ALargePasteGivesTheBytesAndTheCaretOfTheEditorsPaste)
{
    // Breaks at the ends, runs of them, Chinese, and texts longer than the
    // pieces they go into their document in, with a CR LF, or a character
    // beyond the basic plane, across the first piece's end.
    const std::string beforeEnd(4 * 1024 * 1024 - 1, 'x');
    const std::string clips[] = {"a\r\nb\rc\nd\r", "\n\n\r\r\n\r", "中文?id=7\n第二行", "single",
                                 beforeEnd + "\r\nid=1\rend", beforeEnd + "\U0001F600\nend"};
    for (const std::string &clip : clips) {
        const QString text = QString::fromStdString(clip);
        const Pasted editors = pasteInto(services, text, std::numeric_limits<std::size_t>::max());
        services.pacing.progressDelay = std::chrono::milliseconds(0);
        const Pasted large = pasteInto(services, text, 1);
        EXPECT_TRUE(large.text == editors.text) << clip.substr(0, 20);
        EXPECT_EQ(large.caret, editors.caret) << clip.substr(0, 20);
        EXPECT_TRUE(editors.undoable && !editors.ranAsCommand);
        EXPECT_TRUE(!large.undoable && large.ranAsCommand);
    }
    EXPECT_TRUE(services.boxes.empty());
}

// Over a column or several selections, a paste goes into each, which the
// editor does and the long command does not: however large, it is the
// editor's, bytes and caret alike, and no line outside the selection goes.
TEST_F(Window, ALargePasteOverAColumnOrSeveralSelectionsIsTheEditorsPaste)
{
    const std::pair<const char *, Selecting> selections[] = {
        {"caret", [](ListPane &pane) { pane.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5); }},
        {"column a c e", [](ListPane &pane) {
             pane.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, 0);
             pane.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, 9);
         }},
        {"thin column", [](ListPane &pane) {
             pane.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, 1);
             pane.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, 9);
         }},
        {"two", [](ListPane &pane) {
             pane.SendScintilla(QsciScintillaBase::SCI_SETSELECTION, 0, 1);
             pane.SendScintilla(QsciScintillaBase::SCI_ADDSELECTION, 5, 4);
         }},
    };
    for (const auto &[name, select] : selections) {
        const QString text = QStringLiteral("new\nlines");
        const Pasted editors = pasteInto(services, text, std::numeric_limits<std::size_t>::max(), select);
        const Pasted large = pasteInto(services, text, 1, select);
        EXPECT_EQ(large.text, editors.text) << name;
        EXPECT_EQ(large.caret, editors.caret) << name;
        EXPECT_TRUE(large.text.find('b') != std::string::npos && large.text.find('f') != std::string::npos)
            << name << ": " << large.text;
        EXPECT_EQ(large.ranAsCommand, std::string(name) == "caret") << name;
    }
}

// A text dropped from another program, and the middle button's paste of the
// selection, put text in a pane as a paste does: a large one runs as the long
// command, with the bytes and the caret of the editor's own insertion there.
TEST_F(Window, ADroppedTextAndTheMiddleButtonsPasteTakeTheLargePastesWay)
{
    const QString clip = QStringLiteral("中文?id=7\n第二行\r\nend");
    struct Inserted {
        std::string text;
        long caret;
        bool ranAsCommand;
    };
    const auto insert = [&](std::size_t largeFrom, bool middleButton) {
        services.pacing.largePasteBytes = largeFrom;
        services.pacing.progressDelay = std::chrono::milliseconds(0);
        TForm1 window(services);
        window.show();
        const RunCounter counter(services);
        window.mmo2->append("ab\r\ncd\r\nef");
        const QPoint at(window.mmo2->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 5L),
                        window.mmo2->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, 5L) + 2);
        if (middleButton) {
            QApplication::clipboard()->setText(clip, QClipboard::Selection);
            QTest::mouseClick(window.mmo2->viewport(), Qt::MiddleButton, Qt::NoModifier, at);
        } else {
            EXPECT_TRUE(dragAndDrop(window.mmo2->viewport(), *dragData({}, clip), Qt::CopyAction, at).dropped);
        }
        QApplication::processEvents();
        return Inserted{window.mmo2->wholeText(), window.mmo2->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
                        counter.runs == 1};
    };
    for (bool middleButton : {false, true}) {
        if (middleButton && !QApplication::clipboard()->supportsSelection()) {
            std::cout << "the middle button's paste is not tried: this platform has no selection\n";
            continue;
        }
        const Inserted editors = insert(std::numeric_limits<std::size_t>::max(), middleButton);
        const Inserted large = insert(1, middleButton);
        EXPECT_EQ(large.text, editors.text) << middleButton;
        EXPECT_NE(large.text, "ab\r\ncd\r\nef\r\n") << middleButton;
        EXPECT_EQ(large.caret, editors.caret) << middleButton;
        EXPECT_TRUE(large.ranAsCommand && !editors.ranAsCommand) << middleButton;
    }
}

// What a screen reader is told of the window: a frame, panes named by their
// column's label, and buttons whose descriptions tell the lists apart.
TEST_F(Window, AssistiveTechnologiesGetTheFrameThePaneNamesAndWhatEachButtonActsOn)
{
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
    const std::pair<ListPane *, const char *> panes[] = {
        {form.mmo1, "最新下载的宝贝地址"}, {form.mmo2, "上次下载的宝贝地址"}, {form.mmo3, "新的宝贝地址"}};
    for (const auto &[pane, name] : panes) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(pane)->role(), QAccessible::EditableText);
        EXPECT_NE(QAccessible::queryAccessibleInterface(pane)->textInterface(), nullptr);
        EXPECT_NE(QAccessible::queryAccessibleInterface(pane)->editableTextInterface(), nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(pane)->valueInterface(), nullptr); // nothing else
        // A list of many lines, which a screen reader reads line by line.
        const QAccessible::State state = QAccessible::queryAccessibleInterface(pane)->state();
        EXPECT_TRUE(state.multiLine && state.selectableText && state.editable && !state.readOnly) << name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(pane)->text(QAccessible::Name), QString::fromUtf8(name));
        const auto labelled = QAccessible::queryAccessibleInterface(pane)->relations(QAccessible::Label);
        ASSERT_EQ(labelled.size(), 1);
        EXPECT_EQ(labelled[0].first->role(), QAccessible::StaticText);
        EXPECT_EQ(labelled[0].first->text(QAccessible::Name), QString::fromUtf8(name));
        for (QScrollBar *bar : {pane->horizontalScrollBar(), pane->verticalScrollBar()})
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name).isEmpty());
    }
    const std::tuple<QPushButton *, const char *, const char *> buttons[] = {
        {form.Button2, "导入", "导入最新下载的宝贝地址"}, {form.Button4, "清空", "清空最新下载的宝贝地址"},
        {form.Button6, "导入", "导入上次下载的宝贝地址"}, {form.Button7, "清空", "清空上次下载的宝贝地址"},
        {form.Button3, "导出", "导出新的宝贝地址"},         {form.Button5, "清空", "清空新的宝贝地址"},
    };
    for (const auto &[button, caption, description] : buttons) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(iface->role(), QAccessible::Button); // only the window is a frame
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(caption));
        EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8(description));
    }
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(form.Button1)->text(QAccessible::Description).isEmpty());
}

TEST_F(Window, ClosingDuringARunWaitsForTheSummaryThenCloses)
{
    fillForLongRun(form);
    bool visibleAfterClose = false;
    services.onPendingEvents = [&] {
        if (services.pendingEventCalls == 1) {
            form.close();
            visibleAfterClose = form.isVisible();
        }
    };
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    EXPECT_TRUE(visibleAfterClose);
    EXPECT_EQ(form.mmo3->lineCount(), 39999u);
    EXPECT_EQ(services.boxes.size(), 1u);
    EXPECT_FALSE(form.isVisible());
}

// Every way text reaches a pane stops at its limit: nothing of what would
// pass it goes in, and the user is told, through the import's error or, for
// the editor's own insertions, a box once the key or the drop is over.
TEST_F(Window, NothingTakesAPanePastItsLimit)
{
    constexpr std::size_t kLimit = 24;
    const std::string held = "ab\r\ncd\r\n"; // 8 bytes
    TempDir dir;
    writeBytes(dir.path("big.txt"), std::string(20, 'x'));
    writeBytes(dir.path("small.txt"), "id=123456"); // 11 bytes in the pane
    const QString big = QString::fromStdString(dir.path("big.txt"));
    const QString small = QString::fromStdString(dir.path("small.txt"));
    const QString clip(20, QLatin1Char('y'));
    struct Case {
        const char *name;
        std::function<void(TForm1 &, ScriptedServices &)> act;
    };
    const auto ctrl = [](QWidget *w, Qt::Key key) { QTest::keyClick(w, key, Qt::ControlModifier); };
    const Case cases[] = {
        {"import", [&](TForm1 &f, ScriptedServices &s) {
             s.dialogAnswers = {big};
             QTest::mouseClick(f.Button6, Qt::LeftButton);
         }},
        {"second import", [&](TForm1 &f, ScriptedServices &s) {
             s.dialogAnswers = {small, small};
             QTest::mouseClick(f.Button6, Qt::LeftButton);
             ASSERT_EQ(f.mmo2->textView().size(), 19u);
             f.mmo2->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
             QTest::mouseClick(f.Button6, Qt::LeftButton);
         }},
        {"dropped file", [&](TForm1 &f, ScriptedServices &) {
             dragAndDrop(f.mmo2->viewport(), *dragData({big}));
             QApplication::processEvents();
         }},
        {"large paste", [&](TForm1 &f, ScriptedServices &s) {
             s.pacing.largePasteBytes = 1;
             QApplication::clipboard()->setText(clip);
             ctrl(f.mmo2, Qt::Key_V);
         }},
        {"editor's paste", [&](TForm1 &f, ScriptedServices &) {
             QApplication::clipboard()->setText(clip);
             ctrl(f.mmo2, Qt::Key_V);
         }},
        {"typing", [&](TForm1 &f, ScriptedServices &) {
             f.mmo2->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 16, "0123456789abcdef");
             f.mmo2->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
             QTest::keyClicks(f.mmo2, QStringLiteral("zz"));
         }},
        {"duplicating the selection", [&](TForm1 &f, ScriptedServices &) {
             f.mmo2->SendScintilla(QsciScintillaBase::SCI_SELECTALL);
             f.mmo2->SendScintilla(QsciScintillaBase::SCI_SELECTIONDUPLICATE);
             f.mmo2->SendScintilla(QsciScintillaBase::SCI_SELECTIONDUPLICATE);
             ctrl(f.mmo2, Qt::Key_D); // the editor's own key for it
         }},
        {"dropped text", [&](TForm1 &f, ScriptedServices &) {
             dragAndDrop(f.mmo2->viewport(), *dragData({}, clip), Qt::CopyAction);
         }},
    };
    for (const Case &c : cases) {
        ScriptedServices services;
        services.pacing.progressDelay = std::chrono::milliseconds(0);
        TForm1 window(services);
        window.show();
        window.mmo2->setMaxBytes(kLimit);
        window.mmo2->append("ab\r\ncd");
        window.mmo2->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        window.mmo2->setFocus();
        c.act(window, services);
        QApplication::processEvents(); // a refusal is told once its event is over
        const std::string text = window.mmo2->wholeText();
        EXPECT_LE(text.size(), kLimit) << c.name;
        if (std::string(c.name) == "second import" || std::string(c.name) == "typing" ||
            std::string(c.name) == "duplicating the selection")
            EXPECT_EQ(text.substr(0, held.size()), held) << c.name;
        else
            EXPECT_EQ(text, held) << c.name;
        const std::string said = "一个窗格最多容纳 24 个字节";
        const bool toldByError = services.errors.size() == 1 && services.errors[0].find(said) != std::string::npos;
        const bool toldByBox = services.boxes.size() == 1 &&
                               services.boxes[0].text.toStdString().find(said) != std::string::npos &&
                               services.boxes[0].caption == QStringLiteral("提示");
        EXPECT_TRUE(toldByError != toldByBox) << c.name << ": " << services.errors.size() << " errors, "
                                              << services.boxes.size() << " boxes";
    }

    // The extraction's result pane alike: refused before a line goes in.
    ScriptedServices services;
    TForm1 window(services);
    window.mmo3->setMaxBytes(kLimit);
    window.mmo1->append("new?id=1\r\nnew?id=2\r\nnew?id=3");
    window.mmo2->append("old?id=9");
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    EXPECT_EQ(window.mmo3->wholeText(), "");
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_NE(services.errors[0].find("一个窗格最多容纳 24 个字节"), std::string::npos);
}

// The limit itself: a little under 2 GiB, which a pane of that many lines
// holds and shows, and no byte more, typed or pasted.
TEST_F(Window, APaneHoldsJustUnderTwoGibibytes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow of 2 GiB is more than the tests' share of memory";
#endif
    EXPECT_EQ(form.mmo2->maxBytes(), std::size_t(0x7FFFFC00));
    EXPECT_EQ(form.mmo2->SendScintilla(QsciScintillaBase::SCI_GETLENGTHLIMIT), 0x7FFFFC00L);
    form.mmo2->reserve(ListPane::kMaxBytes);
    std::string lines(ListPane::kMaxBytes - 10, 'x');
    for (std::size_t at = 9998; at + 1 < lines.size(); at += 10000) {
        lines[at] = '\r';
        lines[at + 1] = '\n';
    }
    form.mmo2->append(lines);
    lines = std::string();
    const std::size_t filled = form.mmo2->textView().size();
    ASSERT_EQ(filled, ListPane::kMaxBytes - 8);
    QApplication::clipboard()->setText(QStringLiteral("0123456789"));
    QTest::keyClick(form.mmo2, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(form.mmo2, QStringLiteral("12345678"));
    form.repaint();
    EXPECT_EQ(form.mmo2->textView().size(), ListPane::kMaxBytes);
    EXPECT_THROW(form.mmo2->append(""), ListFull);
    QApplication::processEvents();
    EXPECT_EQ(services.boxes.size(), 1u); // for the paste
    form.mmo2->clear();
}

TEST_F(Window, ImportButtonsFillTheirOwnPaneAndExportWritesTheResultPane)
{
    TempDir dir;
    writeBytes(dir.path("in.txt"), "a\nb");
    const QString in = QString::fromStdString(dir.path("in.txt"));
    services.dialogAnswers = {in, in, QString::fromStdString(dir.path("out"))};
    form.mmo2->append("x");
    form.mmo3->append("r");
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QTest::mouseClick(form.Button6, Qt::LeftButton);
    QTest::mouseClick(form.Button3, Qt::LeftButton);

    EXPECT_EQ(form.mmo1->wholeText(), "a\r\nb\r\n");
    EXPECT_EQ(form.mmo2->wholeText(), "x\r\na\r\nb\r\n");
    EXPECT_EQ(readBytes(dir.path("out.txt")), "r\r\n");
    ASSERT_EQ(services.dialogs.size(), 3u);
    EXPECT_EQ(services.dialogs[1].acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(services.dialogs[2].acceptMode, QFileDialog::AcceptSave);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, QStringLiteral("导出成功！"));
    // Each command ran under the busy cursor (real dialogs lift it while they
    // wait), and it is gone afterwards.
    for (const auto &dialog : services.dialogs)
        EXPECT_TRUE(dialog.busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A screen reader hears the end of each import, with the lines its pane
    // now holds, as the button's description; an import whose dialog was
    // cancelled tells nothing.
    const QString told2 = QStringLiteral("导入最新下载的宝贝地址；导入完毕，现有 2 行");
    EXPECT_EQ(form.Button2->accessibleDescription(), told2);
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；导入完毕，现有 3 行"));
    form.mmo1->clear();
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(form.mmo1->wholeText(), "");
    EXPECT_EQ(form.Button2->accessibleDescription(), told2);
}

// Imports and exports in slices of a few bytes, with events handled after each.
void inSmallSlices(AppServices &services)
{
    services.pacing.sliceBytes = 8;
    services.pacing.eventInterval = std::chrono::milliseconds(0);
}

// While a screen reader runs, the import button's count stays true after
// every change of its pane, the user's edits and the commands alike, and says
// how the change came: an import's end, its cancel, a clear, which the clear
// button that keeps the focus says too.
TEST_F(Window, TheImportButtonsCountIsTrueAfterEveryChange)
{
    installPaneAccessibleOnce();
    QAccessible::setActive(true);
    TempDir dir;
    writeBytes(dir.path("in.txt"), "a\nb\nc");
    const QString in = QString::fromStdString(dir.path("in.txt"));
    const auto settled = [] { QTest::qWait(10); };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    form.mmo2->setFocus();
    QTest::keyClicks(form.mmo2, "x?id=1");
    QTest::keyClick(form.mmo2, Qt::Key_Return);
    QTest::keyClicks(form.mmo2, "y");
    settled();
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；现有 2 行"));
    EXPECT_EQ(form.Button2->accessibleDescription(), QStringLiteral("导入最新下载的宝贝地址"));

    services.dialogAnswers = {in};
    QTest::mouseClick(form.Button6, Qt::LeftButton);
    settled();
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；导入完毕，现有 5 行"));

    inSmallSlices(services);
    services.onPendingEvents = [&] {
        if (services.activeRun)
            services.activeRun->cancel();
    };
    services.dialogAnswers = {in};
    QTest::mouseClick(form.Button6, Qt::LeftButton);
    services.onPendingEvents = nullptr;
    settled();
    EXPECT_EQ(form.mmo2->lineCount(), 5u);
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；已取消导入，现有 5 行"));

    QTest::mouseClick(form.Button7, Qt::LeftButton);
    settled();
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；现有 0 行"));
    EXPECT_EQ(form.Button7->accessibleDescription(), QStringLiteral("清空上次下载的宝贝地址；已清空"));
    QTest::mouseClick(form.Button7, Qt::LeftButton); // nothing more to clear, nothing more to say
    QTest::keyClicks(form.mmo2, "z");
    settled();
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；现有 1 行"));
    EXPECT_EQ(form.Button7->accessibleDescription(), QStringLiteral("清空上次下载的宝贝地址"));
    // An edit that leaves the length as it was: two characters typed over by
    // a line break, which takes two bytes too.
    QTest::keyClick(form.mmo2, Qt::Key_Return);
    QTest::keyClicks(form.mmo2, "cd");
    form.mmo2->SendScintilla(ListPane::SCI_SETSEL, 0UL, 1L);
    QTest::keyClicks(form.mmo2, "yz");
    settled();
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；现有 2 行"));
    form.mmo2->SendScintilla(ListPane::SCI_SETSEL, 0UL, 2L);
    QTest::keyClick(form.mmo2, Qt::Key_Return);
    settled();
    EXPECT_EQ(form.mmo2->wholeText(), "\r\n\r\ncd");
    EXPECT_EQ(form.Button6->accessibleDescription(), QStringLiteral("导入上次下载的宝贝地址；现有 3 行"));
    QAccessible::setActive(false);
    form.mmo2->clear();
}

TEST_F(Window, AnImportLocksTheWindowUntilItEndsAlsoByAnError)
{
    TempDir dir;
    const std::string name = dir.path("in.txt");
    const std::string lines = "a?id=1\r\nb?id=2\r\nc?id=3\r\nd?id=4";
    inSmallSlices(services);
    int calls = 0;
    int lockedCalls = 0;
    bool breaking = false; // the file's reads fail from the second event on
    services.onPendingEvents = [&] {
        ++calls;
        lockedCalls += locked(form) ? 1 : 0;
        if (breaking && calls == 2) {
            ASSERT_TRUE(failNextReadOf(name));
        }
    };
    for (const bool failing : {false, true}) {
        writeBytes(name, lines);
        breaking = failing;
        calls = lockedCalls = 0;
        services.dialogAnswers = {QString::fromStdString(name)};
        form.mmo2->clear();
        form.Button6->setFocus();
        QTest::mouseClick(form.Button6, Qt::LeftButton);

        EXPECT_GT(calls, 1);
        EXPECT_EQ(lockedCalls, calls);
        EXPECT_TRUE(unlocked(form));
        EXPECT_EQ(focusName(), "Button6");
        EXPECT_EQ(form.mmo2->wholeText(), failing ? "" : lines + "\r\n");
    }
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Cannot open file \"" + QString::fromStdString(name) + "\". Input/output error.");
    EXPECT_EQ(services.boxes[0].kind, Kind::Error);
    EXPECT_FALSE(services.boxes[0].busyCursor);
}

TEST_F(Window, CancellingOneDroppedFileLeavesThePaneAndStopsTheRest)
{
    TempDir dir;
    QStringList names;
    for (const char *file : {"1.txt", "2.txt", "3.txt"}) {
        writeBytes(dir.path(file), "x?id=1\r\ny?id=2\r\nz?id=3");
        names << QString::fromStdString(dir.path(file));
    }
    inSmallSlices(services);
    form.mmo1->setText(QStringLiteral("kept"));
    // The first file runs to its end, the second is cancelled part-way.
    int started = 0;
    const auto lock = services.onRunChanged;
    services.onRunChanged = [&](bool running) {
        started += running ? 1 : 0;
        lock(running);
    };
    services.onPendingEvents = [&] {
        if (started == 2 && services.activeRun)
            services.activeRun->cancel();
    };
    form.mmo1DragDrop(names);

    EXPECT_EQ(form.mmo1->wholeText(), "kept\r\nx?id=1\r\ny?id=2\r\nz?id=3");
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_TRUE(unlocked(form));
}

TEST_F(Window, ClosingCancelsAnImportButLetsAnExportFinish)
{
    TempDir dir;
    writeBytes(dir.path("in.txt"), "x?id=1\r\ny?id=2\r\nz?id=3");
    inSmallSlices(services);
    services.onPendingEvents = [&] {
        if (services.pendingEventCalls == 2)
            form.close();
    };
    form.mmo1->setText(QStringLiteral("kept"));
    services.dialogAnswers = {QString::fromStdString(dir.path("in.txt"))};
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(form.mmo1->wholeText(), "kept");
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_FALSE(form.isVisible());

    form.show();
    services.pendingEventCalls = 0;
    form.mmo3->setText(QStringLiteral("r?id=1\r\nr?id=2\r\nr?id=3\r\n"));
    services.dialogAnswers = {QString::fromStdString(dir.path("out.txt"))};
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    EXPECT_EQ(readBytes(dir.path("out.txt")), "r?id=1\r\nr?id=2\r\nr?id=3\r\n");
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, QStringLiteral("导出成功！"));
    EXPECT_FALSE(form.isVisible());
}

// The window manager's close request (the close box, Alt+F4) reaches the
// window through Qt's window-system queue, which drops it for a window that a
// modal box blocks; calling close() on the widget would pass that by.
void closeAsTheWindowManagerDoes(QWidget &window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window.windowHandle());
}

// A close request while each run's progress box shows: the import is
// cancelled with its pane unchanged, the extraction and the export run to
// their end and show their box, and the window then closes.
TEST_F(Window, TheWindowManagersCloseRequestIsHonouredWhileAProgressBoxShows)
{
    TempDir dir;
    std::string lines = "x?id=1";
    for (int i = 2; i <= 40; ++i)
        lines += "\r\nx?id=" + std::to_string(i);
    writeBytes(dir.path("in.txt"), lines);
    const QString in = QString::fromStdString(dir.path("in.txt"));
    const QString out = QString::fromStdString(dir.path("out.txt"));
    inSmallSlices(services);
    services.pacing.progressDelay = std::chrono::milliseconds(0);

    enum class Run { Import, Extraction, Export };
    for (const Run run : {Run::Import, Run::Extraction, Run::Export}) {
        TForm1 window(services);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (run == Run::Extraction)
            fillForLongRun(window);
        else
            window.mmo1->setText(QStringLiteral("kept"));
        window.mmo3->append(lines);
        bool shownAtClose = false;
        services.onPendingEvents = [&] {
            if (!shownAtClose && services.activeRun && services.activeRun->isShown()) {
                shownAtClose = true;
                closeAsTheWindowManagerDoes(window);
            }
        };
        services.pendingEventCalls = 0;
        services.boxes.clear();
        services.dialogAnswers = {run == Run::Import ? in : out};
        QPushButton *button = run == Run::Import       ? window.Button2
                              : run == Run::Extraction ? window.Button1
                                                       : window.Button3;
        QTest::mouseClick(button, Qt::LeftButton);

        EXPECT_TRUE(shownAtClose) << int(run);
        EXPECT_FALSE(window.isVisible()) << int(run);
        switch (run) {
        case Run::Import:
            EXPECT_EQ(window.mmo1->wholeText(), "kept");
            EXPECT_TRUE(services.boxes.empty());
            break;
        case Run::Extraction:
            ASSERT_EQ(services.boxes.size(), 1u);
            EXPECT_EQ(services.boxes[0].text, summaryBoxText(40000, 2, 1, 39999));
            EXPECT_EQ(window.mmo3->lineCount(), 39999u);
            break;
        case Run::Export:
            ASSERT_EQ(services.boxes.size(), 1u);
            EXPECT_EQ(services.boxes[0].text, QStringLiteral("导出成功！"));
            EXPECT_EQ(readBytes(dir.path("out.txt")), window.mmo3->wholeText());
            break;
        }
    }
}

// Services whose file dialog fails, as an import whose file cannot be read does.
class FailingDialogs : public ScriptedServices {
public:
    bool execFileDialog(QFileDialog &) override
    {
        throw EFOpenError("Cannot open file \"/nowhere/a.txt\". No such file or directory");
    }
};

TEST(WindowImport, AnImportErrorGoesToTheDefaultDisplayOfErrors)
{
    FailingDialogs services;
    TForm1 form(services);
    form.Button6Click();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Cannot open file \"/nowhere/a.txt\". No such file or directory.");
    EXPECT_EQ(services.boxes[0].caption, services.title());
    EXPECT_EQ(services.boxes[0].kind, Kind::Error);
    EXPECT_FALSE(services.boxes[0].busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form.mmo2->lineCount(), 0u);
}

// Files whose import ends in each way: lines, the missing-file message, an error.
struct DropFiles {
    DropFiles()
    {
        writeBytes(dir.path("a.txt"), "a\nb");
        writeBytes(dir.path("c d.txt"), "c\r\n");
        ::mkdir(dir.path("folder.txt").c_str(), 0755);
        names = {qs(dir.path("a.txt")), qs(dir.path("folder.txt")), qs(dir.path("gone.txt")),
                 // Listed as a file, but its first byte cannot be read: the
                 // process's own memory, where address 0 is never mapped.
                 QStringLiteral("/proc/self/mem"), qs(dir.path("c d.txt"))};
    }
    static QString qs(const std::string &text) { return QString::fromStdString(text); }

    TempDir dir;
    QStringList names;
};

std::vector<std::tuple<QString, QString, Kind>> shown(const ScriptedServices &services)
{
    std::vector<std::tuple<QString, QString, Kind>> boxes;
    for (const auto &box : services.boxes)
        boxes.emplace_back(box.text, box.caption, box.kind);
    return boxes;
}

TEST_F(Window, FilesDroppedOnAnInputPaneAreImportedAsTheImportButtonWouldOnceTheDropHasEnded)
{
    DropFiles files;
    form.mmo1->setText(QStringLiteral("x"));
    auto data = dragData(files.names);
    EXPECT_TRUE(dragAndDrop(form.mmo1->viewport(), *data).dropped);
    // Nothing happens, and no box opens, while the program the files came
    // from waits for the drop to end.
    EXPECT_EQ(form.mmo1->wholeText(), "x");
    EXPECT_TRUE(services.boxes.empty());

    QCoreApplication::processEvents();
    EXPECT_EQ(form.mmo1->wholeText(), "x\r\na\r\nb\r\nc");
    const auto dropBoxes = shown(services);
    ASSERT_EQ(dropBoxes.size(), 3u); // one file's failure stops none of the others
    EXPECT_EQ(std::get<0>(dropBoxes[0]), QStringLiteral("文件不存在，请重新选择！"));
    EXPECT_EQ(std::get<0>(dropBoxes[1]), QStringLiteral("文件不存在，请重新选择！"));
    EXPECT_EQ(std::get<0>(dropBoxes[2]), "Cannot open file \"/proc/self/mem\". Input/output error.");
    EXPECT_EQ(std::get<2>(dropBoxes[2]), Kind::Error);
    EXPECT_FALSE(services.boxes[2].busyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(services.dialogs.empty());

    // The same files through the import button, one after the other.
    services.boxes.clear();
    form.mmo2->setText(QStringLiteral("x"));
    for (const QString &name : files.names) {
        services.dialogAnswers = {name};
        QTest::mouseClick(form.Button6, Qt::LeftButton);
    }
    EXPECT_EQ(form.mmo2->wholeText(), form.mmo1->wholeText());
    EXPECT_EQ(shown(services), dropBoxes);

    // The previous list takes dropped files as the latest one does.
    services.boxes.clear();
    form.mmo2->setText(QStringLiteral("x"));
    EXPECT_TRUE(dragAndDrop(form.mmo2->viewport(), *data).dropped);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.mmo2->wholeText(), form.mmo1->wholeText());
    EXPECT_EQ(shown(services), dropBoxes);
}

TEST_F(Window, TheResultPaneRefusesFilesAndFilesDroppedAsARunBeginsWaitForItsEnd)
{
    DropFiles files;
    auto data = dragData(files.names, files.names.join(QLatin1Char('\n')));
    const DragOutcome onResult = dragAndDrop(form.mmo3->viewport(), *data, Qt::CopyAction, QPoint(5, 5), true);
    EXPECT_FALSE(onResult.entered || onResult.dropped);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.mmo3->wholeText(), "");

    fillForLongRun(form);
    bool entered = true;
    services.onPendingEvents = [&] {
        if (services.pendingEventCalls != 1)
            return;
        entered = dragAndDrop(form.mmo1->viewport(), *data).entered;
        form.mmo2DragDrop(files.names); // a drop that ended just before the run
    };
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_FALSE(entered);
    EXPECT_EQ(form.mmo1->lineCount(), 40000u);
    // The summary first, then the files as a drop imports them, into the
    // pane they were dropped on.
    ASSERT_EQ(services.boxes.size(), 4u);
    EXPECT_TRUE(services.boxes[0].text.startsWith(QStringLiteral("执行完毕！")));
    EXPECT_FALSE(services.boxes[0].busyCursor);
    EXPECT_EQ(services.boxes[1].text, QStringLiteral("文件不存在，请重新选择！"));
    EXPECT_EQ(form.mmo2->lineCount(), 5u);
    EXPECT_TRUE(QString::fromStdString(form.mmo2->wholeText()).endsWith(QStringLiteral("\r\na\r\nb\r\nc\r\n")));
}

// The user acts while the pane's worker is held at one of its steps: making
// the new buffer, copying the pane's text into it, adding the file's first
// piece. A cancel, a close and an error take the import back, the error with
// its box; typing and a dropped file go nowhere, and the import ends as any
// does, with the caret at the end. An error is thrown as the worker goes on
// into the step, since a held worker would keep the window waiting.
TEST_F(Window, WhatTheUserDoesWhileTheWorkerBuildsTheBufferIsTakenAsBetweenSlices)
{
    TempDir dir;
    const std::string name = dir.path("in.txt");
    writeBytes(name, "a?id=1\r\nb?id=2\r\nc?id=3");
    const std::string imported = "kept\r\na?id=1\r\nb?id=2\r\nc?id=3\r\n";
    DropFiles files;
    inSmallSlices(services);
    bool dropped = false;
    const struct {
        AsideStep step;
        int nth;
        const char *where;
    } steps[] = {
        {AsideStep::CreateLoader, 1, "making the buffer"},
        {AsideStep::AddData, 1, "copying the pane's text"},
        {AsideStep::AddData, 2, "adding the first piece"},
    };
    const struct {
        const char *what;
        std::function<void()> act;
        std::string text;
        bool closes;
        QString box;
    } acts[] = {
        {"cancel", [&] { services.activeRun->cancel(); }, "kept\r\n", false, QString()},
        {"close", [&] { form.close(); }, "kept\r\n", true, QString()},
        {"type", [&] { QTest::keyClicks(form.mmo1, "typed"); }, imported, false, QString()},
        {"drop",
         [&] {
             auto data = dragData(files.names);
             dropped = dragAndDrop(form.mmo1->viewport(), *data, Qt::CopyAction, QPoint(5, 5), true).dropped;
         },
         imported, false, QString()},
        {"throw", [] { throw std::bad_alloc(); }, "kept\r\n", false, QStringLiteral("Out of memory.")},
    };
    for (const auto &step : steps) {
        for (const auto &act : acts) {
            const std::string where = std::string(act.what) + " while " + step.where;
            form.show();
            form.mmo1->clear();
            form.mmo1->append("kept");
            services.boxes.clear();
            AsideLatch latch(step.step, step.nth);
            bool acted = false;
            services.onPendingEvents = [&] {
                if (acted || !latch.holding())
                    return;
                acted = true;
                if (act.box.isEmpty()) {
                    act.act();
                    latch.release();
                } else {
                    latch.release();
                    act.act();
                }
            };
            services.dialogAnswers = {QString::fromStdString(name)};
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            QCoreApplication::processEvents();

            EXPECT_TRUE(acted) << where;
            EXPECT_FALSE(dropped) << where;
            EXPECT_EQ(form.mmo1->wholeText(), act.text) << where;
            EXPECT_TRUE(showsTheEnd(*form.mmo1)) << where;
            EXPECT_EQ(form.isVisible(), !act.closes) << where;
            EXPECT_TRUE(unlocked(form)) << where;
            EXPECT_FALSE(form.mmo1->textHeld()) << where;
            ASSERT_EQ(services.boxes.size(), act.box.isEmpty() ? 0u : 1u) << where;
            if (!act.box.isEmpty()) {
                EXPECT_EQ(services.boxes[0].text, act.box) << where;
            }
        }
    }
    EXPECT_EQ(services.dialogs.size(), std::size(steps) * std::size(acts)); // a dropped file started no import
}

} // namespace
