#include "listpane.h"
#include "qtprinters.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

std::string allBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

long caret(const ListPane &pane)
{
    return pane.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
}

TEST(ListPane, IsAPlainCrLfMemo)
{
    ListPane pane;
    EXPECT_EQ(pane.eolMode(), QsciScintilla::EolWindows);
    EXPECT_EQ(pane.wrapMode(), QsciScintilla::WrapNone);
    EXPECT_EQ(pane.margins(), 0);
    EXPECT_TRUE(pane.isUtf8());
    EXPECT_EQ(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(pane.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(pane.frameShadow(), QFrame::Sunken);
    EXPECT_FALSE(pane.isReadOnly());
    EXPECT_EQ(pane.lineCount(), 0u);
    EXPECT_EQ(pane.wholeText(), "");
    // An unstyled document: the lines, not styles, are all a pane keeps.
    EXPECT_EQ(pane.SendScintilla(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS),
              QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
}

TEST(ListPane, FollowsTheLineRulesOfTheCore)
{
    ListPane pane;
    pane.append("x");
    pane.append("y");
    EXPECT_EQ(pane.wholeText(), "x\r\ny\r\n");
    pane.clear();
    pane.setText(QStringLiteral("x\r\ny"));
    EXPECT_EQ(pane.lineCount(), 2u);
    pane.append("z");
    EXPECT_EQ(pane.wholeText(), "x\r\ny\r\nz");
    EXPECT_EQ(pane.lineCount(), 3u);
    EXPECT_EQ(pane.line(2), "z");
    EXPECT_EQ(pane.line(3), "");
    pane.append("");
    EXPECT_EQ(pane.wholeText(), "x\r\ny\r\nz\r\n");
    pane.append("a\r\nb");
    EXPECT_EQ(pane.lineCount(), 5u);
    pane.clear();
    EXPECT_EQ(pane.lineCount(), 0u);
    EXPECT_EQ(pane.wholeText(), "");
}

TEST(ListPane, AnyBytesComeBackUnchanged)
{
    ListPane pane;
    const std::string bytes = allBytes() + "\xe4\xb8\xad\xc3\r\n\xb1\xa6\xb1\xb4"; // CJK, a cut character, GBK
    pane.append(bytes);
    EXPECT_EQ(pane.wholeText(), bytes + "\r\n");
    pane.append(std::string(1, '\0'));
    EXPECT_EQ(pane.wholeText(), bytes + "\r\n" + std::string(1, '\0') + "\r\n");
}

TEST(ListPane, AppendMovesCaretToEndDropsSelectionAndCannotBeUndone)
{
    ListPane pane;
    pane.setText(QStringLiteral("typed"));
    pane.setSelection(0, 1, 0, 3);
    ASSERT_TRUE(pane.hasSelectedText());
    pane.append("added");
    EXPECT_FALSE(pane.hasSelectedText());
    EXPECT_EQ(caret(pane), static_cast<long>(pane.wholeText().size()));

    pane.undo();
    EXPECT_EQ(pane.wholeText(), "typed\r\nadded");
    EXPECT_FALSE(pane.isUndoAvailable());

    // The pane scrolls so that the end of a long append is in view.
    pane.resize(200, 100);
    pane.show();
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "id=" + std::to_string(i) + "\r\n";
    pane.append(many);
    const long firstShown = pane.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const long shown = pane.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    const long caretLine = pane.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret(pane));
    EXPECT_GT(firstShown, 0);
    EXPECT_GE(caretLine, firstShown);
    EXPECT_LE(caretLine, firstShown + shown);
}

TEST(ListPane, ReadOnlyForTheUserButNotForCommands)
{
    ListPane pane;
    pane.setReadOnly(true);
    pane.append("a");
    EXPECT_EQ(pane.wholeText(), "a\r\n");
    QTest::keyClicks(&pane, "typed");
    EXPECT_EQ(pane.wholeText(), "a\r\n");
    pane.clear();
    EXPECT_EQ(pane.wholeText(), "");
    EXPECT_TRUE(pane.isReadOnly());
}

TEST(ListPane, KeysTypeTextEnterBreaksLinesWithCrLfAndTabNeverInserts)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pane = new ListPane(&window);
    layout->addWidget(pane);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane->setFocus();

    QTest::keyClicks(pane, "a?id=1");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "b");
    QTest::keyClick(pane, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(pane, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(pane->wholeText(), "a?id=1\r\nb\r\n");
}

TEST(ListPane, PastedLineBreaksBecomeCrLf)
{
    const QByteArray cases[][2] = {
        {"a\nb", "a\r\nb"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\nb\n\n", "a\r\nb\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListPane::withCrLfBreaks(c[0]), c[1]) << c[0].toStdString();

    ListPane pane;
    QApplication::clipboard()->setText(QStringLiteral("x?id=1\ny?id=2\rz"));
    pane.paste();
    EXPECT_EQ(pane.wholeText(), "x?id=1\r\ny?id=2\r\nz");
}

TEST(ListPane, EditMenuOffersWhatTheStateAllows)
{
    ListPane pane;
    pane.resize(200, 100);
    pane.show();
    pane.append("x?id=1");
    pane.setReadOnly(true);
    QStringList enabled;
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            if (action->isEnabled())
                enabled << action->text();
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), pane.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(pane.viewport(), &event);

    EXPECT_EQ(texts.size(), 7);
    EXPECT_EQ(texts.value(1), QStringLiteral("&Redo\tCtrl+Y")); // the key the pane really binds
    // Read-only with nothing selected: only Select All is left.
    EXPECT_EQ(enabled, QStringList{QStringLiteral("Select All\tCtrl+A")});
}

} // namespace
