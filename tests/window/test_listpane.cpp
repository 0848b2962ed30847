#include "window/listpane.h"

#include "reference/line_at.h"
#include "support/asidelatch.h"
#include "support/dragdrop.h"
#include "support/memoryuse.h"
#include "support/panes.h"
#include "support/qtprinters.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Text of other scripts, for long lines: Chinese with its punctuation, which
// is measured a character at a time; letters of several scripts, some shaped
// (Thai, Devanagari with its vowel signs); letters with combining marks,
// which are shaped with their letter, one of them a Chinese character.
const std::string kChinese = "\xe5\xae\x9d\xe8\xb4\x9d\xe5\x9c\xb0\xe5\x9d\x80\xef\xbc\x8c\xe6\x96\xb0\xe5\x93\x81"
                             "\xe4\xb8\x8a\xe5\xb8\x82\xef\xbc\x81\xe3\x80\x8c\xe9\x99\x90\xe9\x87\x8f\xe3\x80\x8d"
                             "\xe3\x80\x82 \xe6\xb7\x98\xe5\xae\x9d" "12\xe5\x85\x83\xe3\x80\x80";
const std::string kScripts = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\xb6\xd1\x91\xd0\xbb\xd1\x82\xd1\x8b\xd0\xb9 "
                             "\xe3\x81\xb2\xe3\x82\x89\xe3\x82\xab\xe3\x82\xbf \xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 "
                             "\xe0\xb9\x84\xe0\xb8\x97\xe0\xb8\xa2 \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d"
                             "\xe0\xa4\xa4\xe0\xa5\x87 \xe5\xae\x9d\xe8\xb4\x9d caf\xc3\xa9 ";
const std::string kCombining = "cafe\xcc\x81 e\xcc\x81x a\xcc\x88\xcc\x84" "b \xe5\xae\x9d\xcc\x81\xe8\xb4\x9d n\xcc\x83o ";

// A pane in a shown, active window, with the focus, for typing into.
struct ShownPane {
    QWidget window;
    ListPane *pane = new ListPane(&window);

    ShownPane()
    {
        (new QVBoxLayout(&window))->addWidget(pane);
        window.show();
        window.activateWindow();
    }
    bool active()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        pane->setFocus();
        return true;
    }
};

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
    // Only the text shows: no marks for line ends or blanks, and no
    // annotations, whose heights the editor would size line by line.
    EXPECT_FALSE(pane.eolVisibility());
    EXPECT_EQ(pane.whitespaceVisibility(), QsciScintilla::WsInvisible);
    EXPECT_EQ(pane.SendScintilla(QsciScintillaBase::SCI_ANNOTATIONGETVISIBLE), QsciScintillaBase::ANNOTATION_HIDDEN);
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
    EXPECT_EQ(lineAt(pane, 2), "z");
    EXPECT_EQ(lineAt(pane, 3), "");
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

TEST(ListPane, AnAppendInPiecesMovesNothingTillItEndsAndTakenBackLeavesTheViewAsItWas)
{
    // A cancelled import must not leave the user somewhere else in the list;
    // while pieces come in, neither caret nor scroll bars move (each move
    // would be a screen reader's event).
    ListPane pane;
    pane.resize(200, 100);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    fillAndScroll(pane);
    const std::string before = pane.wholeText();
    ASSERT_EQ(viewOf(pane), kScrolledView);

    LineList &list = pane;
    PiecewiseAppend append(list);
    append.add(addressLines(300));
    append.add(addressLines(300));
    EXPECT_EQ(viewOf(pane), kScrolledView);
    append.rollback();
    EXPECT_EQ(pane.wholeText(), before);
    EXPECT_EQ(viewOf(pane), kScrolledView);
}

TEST(ListPane, TheHorizontalRangeFollowsTheTextAlsoAfterClearing)
{
    ListPane pane;
    pane.resize(200, 100);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    // The editor widens its range, in pixels, as it paints longer lines.
    auto rangeAfter = [&pane](const std::string &text) {
        pane.append(text);
        pane.viewport()->repaint();
        return pane.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTH);
    };
    const long longRange = rangeAfter(std::string(300, 'x'));
    EXPECT_GT(longRange, pane.viewport()->width());
    pane.clear();
    EXPECT_EQ(pane.horizontalScrollBar()->maximum(), 0);
    EXPECT_LT(rangeAfter("short"), pane.viewport()->width());
    EXPECT_EQ(rangeAfter(std::string(300, 'x')), longRange);
}

// A long line is laid out again only where an edit changed it; every
// character stays where a fresh layout of the whole line puts it, in UTF-8 and
// in a double-byte code page whose second bytes can look like ASCII, with and
// without tabs (whose width depends on where they stand), in Chinese, in
// scripts that are shaped and with combining marks.
TEST(ListPane, ALongLineLaidOutAfterEditsPlacesEachCharacterAsAFreshLayout)
{
    const struct {
        unsigned codePage;
        std::string piece;
    } cases[] = {
        {QsciScintillaBase::SC_CP_UTF8, "ab\xe4\xb8\xad" "cd\xff" "e?id=12 x\x01y\xf0\x9d\x84\x9e" "z w "},
        {QsciScintillaBase::SC_CP_UTF8, "ab?id=12\tx\xe4\xb8\xad" "cd "},
        {936, "ab\x81\x40" "cd\xc9\xcc\xc6\xb7?id=12 x\x01y\x81\x7e" "z\x80w "},
        {QsciScintillaBase::SC_CP_UTF8, kChinese + kChinese + kChinese},
        {QsciScintillaBase::SC_CP_UTF8, kScripts},
        {QsciScintillaBase::SC_CP_UTF8, kCombining},
    };
    for (const auto &c : cases) {
        ListPane pane;
        pane.resize(400, 200);
        pane.show();
        pane.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, static_cast<unsigned long>(c.codePage));
        std::string line;
        for (int i = 0; line.size() < 256 * 1024; ++i)
            line += c.piece + std::string(i % 7 == 0 ? 400 : 3, 'q');
        pane.append(line);
        pane.repaint();
        if (c.codePage == 936) {
            // 丂 is 81 40, one character whose second byte must not be
            // measured as an '@': both bytes end where the character does.
            const auto x = [&pane](std::size_t p) {
                return pane.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(p));
            };
            const std::size_t at = line.find("\x81\x40");
            EXPECT_GT(x(at + 2), x(at));
            EXPECT_EQ(x(at + 1), x(at + 2));
        }
        const auto positionsAsFresh = [&pane](const char *after) {
            const long length = pane.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            // Every 997th position, and the end of the long line.
            std::vector<long> at;
            for (long p = 0; p < length; p += 997)
                at.push_back(p);
            at.push_back(pane.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL));
            std::vector<long> kept;
            for (long p : at)
                kept.push_back(pane.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, p));
            const long level = pane.SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE);
            pane.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, QsciScintillaBase::SC_CACHE_NONE);
            pane.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, level); // a fresh layout
            int differing = 0;
            for (std::size_t i = 0; i < at.size(); ++i)
                differing += std::abs(kept[i] - pane.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, at[i])) > 1;
            EXPECT_EQ(differing, 0) << after;
            EXPECT_GT(kept.back(), kept[kept.size() / 2]) << after;
        };
        const auto insert = [&pane](long at, const char *text) {
            pane.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), text);
            pane.repaint();
        };
        const long middle = static_cast<long>(line.size() / 2) / 4 * 4;
        insert(static_cast<long>(line.size()), "END");
        positionsAsFresh("an edit at the end");
        insert(middle + 1, "MM");
        positionsAsFresh("an edit in the middle");
        insert(0, "S");
        positionsAsFresh("an edit at the start");

        pane.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 1UL, 200L);
        pane.repaint();
        positionsAsFresh("a deletion near the start");
        EXPECT_EQ(pane.lineCount(), 1u);

        // A last line with no break after it grows with nothing else changed.
        const long length = pane.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        pane.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(length - 2), 2L);
        pane.repaint();
        positionsAsFresh("the break at the end taken away");
        insert(length - 2, "TAIL");
        positionsAsFresh("an edit at the end of the last line");
    }
}

// A line of many kilobytes is laid out a piece at a time, each piece filled
// in when something reads it: a point asked for, a click, what is on screen.
// Wherever it is read first, every character stands where a layout of the
// whole line puts it (the editor lays a line out whole when it shows line
// ends), clicks find it again, and the text is drawn wherever the view goes:
// a line of addresses, of Chinese, of several scripts, of combining marks.
TEST(ListPane, ALongLineLaidOutInPiecesPlacesEachCharacterAsAWholeLayout)
{
    // Mostly plain ASCII, with a piece of other bytes now and then: Chinese,
    // a tab, a control character, a byte that is not UTF-8.
    std::string addresses;
    for (int i = 0; addresses.size() < 300 * 1024; ++i) {
        addresses += "https://item.taobao.com/item.htm?id=" + std::to_string(100000 + i) + " ";
        if (i % 500 == 0)
            addresses += "\xe5\xae\x9d\xe8\xb4\x9d\tx\x01\xff ";
    }
    // And a character across where a piece would end, were pieces cut at
    // every 4096 bytes.
    addresses.insert(3 * 4096 - 1, "\xe5\xae\x9d");
    // Chinese, with an address now and then; the other scripts; combining
    // marks among Chinese.
    const auto repeated = [](const std::string &piece, const std::string &now, const std::string &then) {
        std::string line;
        for (int i = 0; line.size() < 300 * 1024; ++i)
            line += piece + (i % 100 == 0 ? then : now);
        return line;
    };
    const std::string lines[] = {
        addresses,
        repeated(kChinese, "", "https://item.taobao.com/item.htm?id=123456 "),
        repeated(kScripts, "", "x"),
        repeated(kCombining, kChinese, "y"),
    };
    for (const std::string &line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        ListPane pane;
        pane.resize(400, 200);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        pane.append(line);
        pane.repaint();

        const auto send = [&pane](unsigned msg, unsigned long w = 0, long l = 0) { return pane.SendScintilla(msg, w, l); };
        const auto x = [&send](long p) { return send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, p); };
        // Character starts around where pieces may begin, and in between, read
        // from the end backwards.
        std::vector<long> at;
        for (long p = static_cast<long>(line.size()); p >= 0; p -= 997)
            at.push_back(p);
        for (long p = 4096 * 60; p >= 0; p -= 4096)
            for (long d : {5, 3, 2, 1, 0, -1})
                at.push_back(std::max(0L, p + d));
        for (long &p : at)
            p = send(QsciScintillaBase::SCI_POSITIONBEFORE, send(QsciScintillaBase::SCI_POSITIONAFTER, p));
        std::vector<long> inPieces;
        for (long p : at)
            inPieces.push_back(x(p));
        // A character with no width of its own, a combining mark, is not
        // found by a click: a click finds the character after it.
        std::vector<bool> wide;
        for (long p : at)
            wide.push_back(x(send(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(p))) > x(p) ||
                           p == static_cast<long>(line.size()));

        // What a view shows, somewhere along the line.
        const auto inkAt = [](ListPane &view, long xOffset) {
            view.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, static_cast<unsigned long>(xOffset));
            view.repaint();
            const QImage image = view.viewport()->grab().toImage();
            int ink = 0;
            for (int row = 0; row < image.height(); ++row)
                for (int column = 0; column < image.width(); ++column)
                    ink += qGray(image.pixel(column, row)) < 128;
            return ink;
        };
        // Along the line, and far enough from its end for the line end not to show.
        const long middleX = inPieces[line.size() / 997 / 2] - inPieces.back();
        const long nearEndX = inPieces[1] - inPieces.back();
        int inkMiddle = 0;
        int inkEnd = 0;

        // The same line in another pane: what it shows as the view moves, and
        // clicks, each in a piece not yet filled in there. Its layout held a
        // line of wider characters before, laid out to the end: what a piece
        // held before it is filled in again must not count.
        {
            ListPane other;
            other.resize(400, 200);
            other.show();
            other.append(std::string(line.size(), 'W'));
            for (long p = 0; p < static_cast<long>(line.size()); p += 997)
                other.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, p);
            other.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0UL, static_cast<long>(line.size()));
            other.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, line.c_str());
            other.repaint();
            inkMiddle = inkAt(other, middleX);
            inkEnd = inkAt(other, nearEndX);
            other.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0UL);
            int clicksMissed = 0;
            for (std::size_t i = 0; i < at.size(); ++i) {
                const long back = other.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                                      static_cast<unsigned long>(inPieces[i] + 1), 5L);
                clicksMissed += wide[i] && back != at[i];
            }
            EXPECT_EQ(clicksMissed, 0);
        }

        send(QsciScintillaBase::SCI_SETVIEWEOL, 1);
        int differing = 0;
        for (std::size_t i = 0; i < at.size(); ++i)
            differing += std::abs(inPieces[i] - x(at[i])) > 1;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(inPieces.front(), inPieces[inPieces.size() / 2]);
        EXPECT_GT(inkMiddle, inkAt(pane, middleX) * 9 / 10);
        EXPECT_GT(inkEnd, inkAt(pane, nearEndX) * 9 / 10);
        EXPECT_GT(inkMiddle, 100);
    }

    // A character completed across where a piece ends, by trail bytes that
    // replace the first bytes of the next piece: the piece before is laid
    // out again, to end after the character, as a fresh layout would.
    ListPane edge;
    edge.resize(400, 200);
    edge.show();
    std::string text(100 * 1024, 'a');
    const long pieceEnd = 5 * 4096;
    text[pieceEnd - 1] = '\xe5'; // a lead byte, its trail bytes still to come
    edge.append(text);
    const auto edgeX = [&edge](long p) { return edge.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, p); };
    for (long p = 0; p < static_cast<long>(text.size()); p += 997)
        edgeX(p);
    edge.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(pieceEnd), pieceEnd + 2);
    edge.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, 2UL, "\xae\x9d"); // 宝
    edge.repaint();
    std::vector<long> kept;
    for (long p = pieceEnd - 3; p <= pieceEnd + 8; ++p)
        kept.push_back(edgeX(p));
    const long level = edge.SendScintilla(QsciScintillaBase::SCI_GETLAYOUTCACHE);
    edge.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, QsciScintillaBase::SC_CACHE_NONE);
    edge.SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(level));
    for (long p = pieceEnd - 3, i = 0; p <= pieceEnd + 8; ++p, ++i)
        EXPECT_LE(std::abs(kept[i] - edgeX(p)), 1) << p - pieceEnd;
}

// A combining mark is shaped with its letter, as Qt's own widgets draw it:
// it adds no width of its own, and its ink stays over the letter instead of
// the character after it.
TEST(ListPane, ACombiningMarkSitsOnItsLetter)
{
    ListPane pane;
    pane.resize(400, 100);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const auto x = [&pane](long p) { return pane.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, p); };
    // The columns that hold ink in the first line.
    const auto inkColumns = [&pane]() {
        pane.repaint();
        const QImage image = pane.viewport()->grab().toImage();
        const int lineHeight = static_cast<int>(pane.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
        std::vector<int> columns;
        for (int column = 0; column < image.width(); ++column) {
            int ink = 0;
            for (int row = 0; row < lineHeight; ++row)
                ink += qGray(image.pixel(column, row)) < 160;
            if (ink > 0)
                columns.push_back(column);
        }
        return columns;
    };
    for (const char *letter : {"e", "a", "\xe5\xae\x9d"}) {
        SCOPED_TRACE(letter);
        const long length = static_cast<long>(std::strlen(letter));
        pane.clear();
        pane.append(std::string(letter) + "|");
        pane.SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0UL); // no caret among the ink
        const long letterWidth = x(length) - x(0);
        const std::vector<int> bare = inkColumns();
        pane.clear();
        pane.append(std::string(letter) + "\xcc\x81\xcc\x88|"); // an acute accent and a diaeresis
        EXPECT_EQ(x(length), x(length + 2));
        EXPECT_EQ(x(length + 4), x(length));
        EXPECT_EQ(x(length) - x(0), letterWidth);
        // The bar after the letter is drawn where it was, and no ink of the
        // marks goes past the letter into it.
        const std::vector<int> marked = inkColumns();
        ASSERT_FALSE(bare.empty());
        ASSERT_FALSE(marked.empty());
        EXPECT_EQ(marked.back(), bare.back());
        const int barStart = static_cast<int>(x(length + 4));
        int pastLetter = 0;
        for (int column : marked)
            pastLetter += column >= barStart && column < bare.back() - 2;
        EXPECT_EQ(pastLetter, 0);
    }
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

// Clearing puts a new, empty document in place of the old one: it must be the
// same pane as before, with nothing to undo.
TEST(ListPane, AClearedPaneHasNothingToUndoAndTypesAsBefore)
{
    ListPane pane;
    QTest::keyClicks(&pane, "ab");
    QTest::keyClick(&pane, Qt::Key_Return);
    ASSERT_TRUE(pane.isUndoAvailable());
    pane.clear();
    EXPECT_EQ(pane.wholeText(), "");
    EXPECT_FALSE(pane.isUndoAvailable());
    EXPECT_FALSE(pane.isRedoAvailable());
    QTest::keyClicks(&pane, "c");
    QTest::keyClick(&pane, Qt::Key_Return);
    EXPECT_EQ(pane.wholeText(), "c\r\n");
    pane.undo();
    EXPECT_EQ(pane.wholeText(), "");
}

TEST(ListPane, KeysTypeTextEnterBreaksLinesWithCrLfAndTabNeverInserts)
{
    ShownPane shown;
    ASSERT_TRUE(shown.active());
    ListPane *pane = shown.pane;

    QTest::keyClicks(pane, "a?id=1");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "b");
    QTest::keyClick(pane, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(pane, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(pane->wholeText(), "a?id=1\r\nb\r\n");

    // A pane alone in its window has nowhere to pass the focus to, and gets
    // Tab and Shift+Tab itself.
    ListPane alone;
    alone.show();
    alone.setText(QStringLiteral("    a"));
    alone.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 2);
    QTest::keyClick(&alone, Qt::Key_Tab);
    QTest::keyClick(&alone, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(alone.wholeText(), "    a");
}

TEST(ListPane, ABufferMadeInTheBackgroundLeavesThePaneAsItWas)
{
    ShownPane shown;
    ASSERT_TRUE(shown.active());
    ListPane *pane = shown.pane;
    auto document = [pane] { return pane->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER); };

    // Without the waiting hook, and for a pane with edits to undo or redo,
    // the buffer grows in place.
    const long first = document();
    pane->reserve(1000);
    EXPECT_EQ(document(), first);
    pane->setReserveInBackground([] {}, [] { return std::size_t(0); });
    QTest::keyClicks(pane, "a");
    QTest::keyClick(pane, Qt::Key_Backspace);
    pane->reserve(1000);
    EXPECT_EQ(document(), first);
    pane->undo();
    EXPECT_EQ(pane->wholeText(), "a");
    pane->reserve(1000);
    EXPECT_EQ(document(), first);

    // An empty pane with nothing to undo gets a new buffer, which behaves as
    // the first: read-only stays, bytes come back unchanged, Enter types
    // CR LF, Tab inserts nothing, and typing can be undone.
    pane->clear();
    pane->setReadOnly(true);
    pane->reserve(std::size_t(32) << 20);
    EXPECT_NE(document(), first);
    EXPECT_TRUE(pane->isReadOnly());
    EXPECT_TRUE(pane->isUtf8());
    pane->setReadOnly(false);
    pane->append(allBytes());
    QTest::keyClicks(pane, "z");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pane->wholeText(), allBytes() + "\r\nz\r\n");
    pane->undo();
    EXPECT_EQ(pane->wholeText(), allBytes() + "\r\n");
    EXPECT_FALSE(pane->isUndoAvailable());

    // A pane that holds text and has nothing to undo or redo gets a new buffer
    // too, with the same bytes, shown as before: caret, selection, scrolling.
    pane->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    fillAndScroll(*pane);
    ASSERT_EQ(viewOf(*pane), kScrolledView);
    const std::string before = pane->wholeText();
    const long full = document();
    const int shownLines = pane->lines();
    pane->reserve(std::size_t(32) << 20);
    EXPECT_NE(document(), full);
    EXPECT_EQ(pane->wholeText(), before);
    EXPECT_EQ(pane->lines(), shownLines);
    EXPECT_EQ(viewOf(*pane), kScrolledView);
    EXPECT_FALSE(pane->isUndoAvailable());
    pane->append("added");
    EXPECT_EQ(pane->wholeText(), before + "added\r\n");
}

TEST(ListPane, PastedLineBreaksBecomeCrLf)
{
    const QByteArray cases[][2] = {
        {"a\nb", "a\r\nb"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\nb\n\n", "a\r\nb\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"", ""},
        {"abc", "abc"},
        {"\r", "\r\n"},
        {"a\rb\nc", "a\r\nb\r\nc"},
        {"\r\r\n\n\r\r", "\r\n\r\n\r\n\r\n\r\n"},
        {"a\r\r\rb\n", "a\r\n\r\n\r\nb\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListPane::withCrLfBreaks(c[0]), c[1]) << c[0].toStdString();
    // Any byte but a break is kept, NUL included.
    EXPECT_EQ(ListPane::withCrLfBreaks(QByteArray("a\0\xff\nb\0", 6)), QByteArray("a\0\xff\r\nb\0", 7));

    ListPane pane;
    QApplication::clipboard()->setText(QStringLiteral("x?id=1\ny?id=2\rz"));
    pane.paste();
    EXPECT_EQ(pane.wholeText(), "x?id=1\r\ny?id=2\r\nz");
}

// Copied text reads as the editor's own did, as text and as UTF-8 bytes, an
// invalid byte as U+FFFD, though it is made a string only once it is read;
// pasted back it is the same.
TEST(ListPane, CopiedTextReadsAsTheEditorsOwn)
{
    ListPane pane;
    pane.append("\xe4\xb8\xad?id=1\xff");
    pane.SendScintilla(ListPane::SCI_SELECTALL);
    pane.copy();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasText());
    const QString expected = QStringLiteral("中?id=1\uFFFD\r\n");
    EXPECT_EQ(copied->text(), expected);
    EXPECT_EQ(copied->data(QStringLiteral("text/plain")), expected.toUtf8());
    pane.SendScintilla(ListPane::SCI_DOCUMENTEND);
    pane.paste();
    EXPECT_EQ(QString::fromUtf8(pane.wholeText()), QStringLiteral("中?id=1\uFFFD\r\n") + expected);
    QApplication::clipboard()->clear();
}

// What another program gets of the primary selection, X's middle-button
// paste, read through xclip as that program reads it. A selection of a
// megabyte or more is read from the pane when it is asked for, not copied
// at each change of the selection: the text selected, while the pane holds
// it unchanged, and nothing once the text has changed. A small one is copied
// as the editor always has. A middle click in the pane pastes either.
TEST(ListPane, AnotherProgramReadsThePrimarySelectionAsSelected)
{
    if (!QApplication::clipboard()->supportsSelection() || QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "needs a platform with a primary selection, and xclip";
    const auto primary = [] {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "primary"});
        // The pane answers from this thread's event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 60000));
        return xclip.readAllStandardOutput().toStdString();
    };
    ShownPane shown;
    ListPane &pane = *shown.pane;
    std::string lines;
    for (int i = 0; lines.size() < (2u << 20); ++i)
        lines += "\xe5\xae\x9d\xe8\xb4\x9d http://a/?id=" + std::to_string(i) + "\r\n";
    pane.append(lines);

    pane.SendScintilla(ListPane::SCI_SETSEL, 0UL, 6L);
    EXPECT_EQ(primary(), "\xe5\xae\x9d\xe8\xb4\x9d");
    pane.SendScintilla(ListPane::SCI_INSERTTEXT, 0UL, "x");
    EXPECT_EQ(primary(), "\xe5\xae\x9d\xe8\xb4\x9d"); // copied when it was selected

    pane.SendScintilla(ListPane::SCI_SELECTALL);
    const std::string all = pane.wholeText();
    // (Compared whole but not printed: two megabytes.)
    EXPECT_TRUE(primary() == all);
    EXPECT_TRUE(primary() == all); // and again
    const long end = static_cast<long>(all.size());
    const QPoint atEnd(pane.SendScintilla(ListPane::SCI_POINTXFROMPOSITION, 0UL, end) + 1,
                       pane.SendScintilla(ListPane::SCI_POINTYFROMPOSITION, 0UL, end) + 2);
    QTest::mouseClick(pane.viewport(), Qt::MiddleButton, Qt::NoModifier, atEnd);
    EXPECT_TRUE(pane.wholeText() == all + all);
    EXPECT_EQ(primary().size(), 0u); // the text selected has changed
}

TEST(ListPane, EditMenuOffersWhatTheStateAllows)
{
    ListPane pane;
    pane.resize(200, 100);
    pane.show();
    pane.append("x"); // one byte is enough to select
    pane.SendScintilla(ListPane::SCI_EMPTYUNDOBUFFER);
    QStringList enabled;
    QStringList texts;
    const auto openMenu = [&] {
        enabled.clear();
        texts.clear();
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
    };

    // Editable: Paste only with something to paste; Undo and Redo only with
    // something to undo or redo.
    // Cut, Copy and Delete only with a selection.
    const QString cut = QStringLiteral("Cu&t\tCtrl+X"), copy = QStringLiteral("&Copy\tCtrl+C"),
                  paste = QStringLiteral("&Paste\tCtrl+V"), remove = QStringLiteral("Delete"),
                  selectAll = QStringLiteral("Select All\tCtrl+A");
    QApplication::clipboard()->clear();
    openMenu();
    EXPECT_EQ(enabled, QStringList{selectAll});
    EXPECT_EQ(texts.value(0), QStringLiteral("&Undo\tCtrl+Z"));
    QApplication::clipboard()->setText(QStringLiteral("y?id=2"));
    openMenu();
    EXPECT_EQ(enabled, (QStringList{paste, selectAll}));
    pane.selectAll(true);
    openMenu();
    EXPECT_EQ(enabled, (QStringList{cut, copy, paste, remove, selectAll}));
    pane.setReadOnly(true);
    openMenu();
    EXPECT_EQ(enabled, (QStringList{copy, selectAll}));
    pane.setReadOnly(false);
    pane.SendScintilla(ListPane::SCI_SETEMPTYSELECTION, 0UL);

    // Read-only, even with an edit to redo.
    pane.insert(QStringLiteral("y"));
    pane.undo();
    ASSERT_TRUE(pane.isRedoAvailable());
    pane.setReadOnly(true);
    openMenu();
    EXPECT_EQ(texts.size(), 7);
    EXPECT_EQ(texts.value(1), QStringLiteral("&Redo\tCtrl+Y")); // the key the pane really binds
    // Read-only with nothing selected: only Select All is left.
    EXPECT_EQ(enabled, QStringList{QStringLiteral("Select All\tCtrl+A")});
    // ... and with no text, nothing.
    pane.clear();
    openMenu();
    EXPECT_EQ(enabled, QStringList());
}

// A pane in a double-byte code page, as on a Chinese, Japanese or Korean
// Windows: what is typed, pasted and shown goes through the system's
// conversion under the program's one code page, not Qt's system codec (UTF-8
// here, the system locale's page on Windows).
TEST(ListPane, ADoubleBytePaneConvertsThroughTheProgramsConverter)
{
    struct Page {
        unsigned number;
        std::string typed; // 中文 typed
        std::string pasted; // 可 and a rune no page has, pasted
    };
    const Page pages[] = {{936, "\xD6\xD0\xCE\xC4", "\xBF\xC9?"}, {950, "\xA4\xA4\xA4\xE5", "\xA5\x69?"}};
    for (const Page &page : pages) {
        ListPane::setCodePage(page.number);
        ListPane pane;
        pane.show();
        QInputMethodEvent typed; // as an input method hands Chinese over
        typed.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(&pane, &typed);
        QApplication::clipboard()->setText(QStringLiteral("可ᚠ"));
        pane.paste();
        EXPECT_EQ(pane.wholeText(), page.typed + page.pasted) << page.number;
        EXPECT_EQ(pane.text(), QStringLiteral("中文可?")) << page.number;
        EXPECT_EQ(ListPane::bytesOf(u"中文"), QByteArray::fromStdString(page.typed)) << page.number;
        pane.SendScintilla(QsciScintillaBase::SCI_SELECTALL);
        pane.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("中文可?")) << page.number;
    }
    ListPane::setCodePage(65001);
}

TEST(ListPaneDrop, TakesTheLocalFilesInTheirOrderAsACopyAndInsertsNothing)
{
    ListPane pane;
    pane.setTakesDroppedFiles(true);
    pane.setText(QStringLiteral("x"));
    QSignalSpy dropped(&pane, &ListPane::filesDropped);
    // A file manager also offers the paths as text; none of it may land in the pane.
    auto data = dragData({"/tmp/b.txt", "https://item.example.com/?id=1", "/tmp/a folder/a.txt"},
                         QStringLiteral("/tmp/b.txt\n/tmp/a folder/a.txt"));

    // Move is what a plain drag proposes; taking the files must not let the source delete them.
    const DragOutcome outcome = dragAndDrop(pane.viewport(), *data, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(outcome.entered);
    EXPECT_TRUE(outcome.moved);
    EXPECT_TRUE(outcome.dropped);
    EXPECT_EQ(outcome.action, Qt::CopyAction);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(dropped[0][0].toStringList(), (QStringList{"/tmp/b.txt", "/tmp/a folder/a.txt"}));
    EXPECT_EQ(pane.wholeText(), "x");
}

TEST(ListPaneDrop, RefusesFilesItDoesNotTakeAndInsertsNoPathText)
{
    const struct {
        const char *what;
        bool takes;
        bool readOnly;
        Qt::DropActions actions;
    } cases[] = {
        {"a pane that takes no files", false, false, Qt::CopyAction | Qt::MoveAction},
        {"a read-only pane", true, true, Qt::CopyAction | Qt::MoveAction},
        {"a drag that can only move", true, false, Qt::MoveAction},
    };
    for (const auto &c : cases) {
        ListPane pane;
        pane.setTakesDroppedFiles(c.takes);
        pane.setReadOnly(c.readOnly);
        QSignalSpy dropped(&pane, &ListPane::filesDropped);
        auto data = dragData({"/tmp/a.txt"}, QStringLiteral("/tmp/a.txt"));
        const DragOutcome outcome = dragAndDrop(pane.viewport(), *data, c.actions, QPoint(5, 5), true);
        EXPECT_FALSE(outcome.entered) << c.what;
        EXPECT_FALSE(outcome.moved) << c.what;
        EXPECT_FALSE(outcome.dropped) << c.what;
        EXPECT_EQ(dropped.size(), 0) << c.what;
        EXPECT_EQ(pane.wholeText(), "") << c.what;
    }
}

TEST(ListPaneDrop, TextAndWebAddressesAreDroppedAsText)
{
    const struct {
        QStringList urls;
        QString text;
        std::string inserted;
    } cases[] = {
        {{}, QStringLiteral("a?id=1\nb?id=2"), "a?id=1\r\nb?id=2"},
        // A link dragged from a browser.
        {{"https://item.example.com/item.htm?id=7"}, QStringLiteral("https://item.example.com/item.htm?id=7"),
         "https://item.example.com/item.htm?id=7"},
        {{"https://a.example.com/?id=1", "https://b.example.com/?id=2"}, QString(),
         "https://a.example.com/?id=1\r\nhttps://b.example.com/?id=2\r\n"},
    };
    for (bool takesFiles : {false, true}) {
        for (const auto &c : cases) {
            ListPane pane;
            pane.setTakesDroppedFiles(takesFiles);
            QSignalSpy dropped(&pane, &ListPane::filesDropped);
            auto data = dragData(c.urls, c.text);
            const DragOutcome outcome = dragAndDrop(pane.viewport(), *data, Qt::CopyAction);
            EXPECT_TRUE(outcome.moved) << c.inserted;
            EXPECT_TRUE(outcome.dropped) << c.inserted;
            EXPECT_EQ(pane.wholeText(), c.inserted);
            EXPECT_EQ(dropped.size(), 0);
        }
    }
}

// A pane whose buffers are all made on another thread, with `whileWaiting`
// run while it waits; its text so far can't be undone.
void makeAside(ListPane &pane, std::function<void()> whileWaiting)
{
    pane.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    pane.setReserveInBackground(std::move(whileWaiting), [] { return std::size_t(0); });
}

const std::size_t kLargeBuffer = std::size_t(64) << 20;

long documentOf(const ListPane &pane)
{
    return pane.SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER);
}

// Whatever ends the wait while the worker builds a new buffer, the buffer is
// given back, and the pane keeps its own.
TEST(ListPaneAside, AFailureWhileTheWorkerBuildsABufferGivesTheBufferBack)
{
    for (const AsideStep step : {AsideStep::CreateLoader, AsideStep::AddData}) {
        ListPane pane;
        pane.append("kept");
        AsideLatch latch(step);
        makeAside(pane, [&latch] {
            if (latch.holding()) {
                latch.release();
                throw std::bad_alloc();
            }
        });
        const long document = documentOf(pane);
        const std::optional<std::size_t> before = mappedHeapBytes();
        EXPECT_THROW(pane.reserve(kLargeBuffer), std::bad_alloc);
        EXPECT_TRUE(latch.released()) << static_cast<int>(step);
        EXPECT_EQ(pane.wholeText(), "kept\r\n");
        EXPECT_EQ(documentOf(pane), document);
        if (before) {
            EXPECT_LT(*mappedHeapBytes(), *before + kLargeBuffer / 4) << static_cast<int>(step);
        }
    }
}

// An append left unfinished, as by an error between its pieces, gives the
// pane back whole: its text is all of it again, the buffer made for the
// pieces is gone, and the next buffer and append show at once.
TEST(ListPaneAside, AnAppendLeftUnfinishedGivesThePaneBackWhole)
{
    ListPane pane;
    pane.append("kept");
    makeAside(pane, [] {});
    const std::optional<std::size_t> before = mappedHeapBytes();
    {
        PiecewiseAppend append(pane);
        pane.reserve(kLargeBuffer);
        append.add("a\r\n");
        EXPECT_EQ(pane.wholeText(), "kept\r\n"); // the pieces wait in the new buffer
    }
    EXPECT_EQ(pane.wholeText(), "kept\r\n");
    if (before) {
        EXPECT_LT(*mappedHeapBytes(), *before + kLargeBuffer / 4);
    }
    pane.reserve(1 << 20);
    pane.append("z");
    EXPECT_EQ(pane.wholeText(), "kept\r\nz\r\n");
}

// A finished piecewise append leaves the pane where any append does, whether
// its pieces went into the pane or into a new buffer on another thread: the
// caret at the end, nothing selected, the end in view.
TEST(ListPaneAside, AFinishedAppendShowsItsEnd)
{
    for (const bool aside : {false, true}) {
        ListPane pane;
        pane.resize(200, 100);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        fillAndScroll(pane);
        if (aside)
            makeAside(pane, [] {});
        const long document = documentOf(pane);
        const std::string before = pane.wholeText();
        PiecewiseAppend append(pane);
        pane.reserve(1 << 20);
        append.add(addressLines(300));
        append.finish();
        EXPECT_TRUE(pane.wholeText() == before + addressLines(300));
        EXPECT_EQ(documentOf(pane) != document, aside);
        EXPECT_TRUE(showsTheEnd(pane)) << (aside ? "aside" : "in place");
    }
}

// While the worker copies the pane's text, the pane takes no edit from the
// user, whichever way it comes, and a lifted read-only lock does not let one
// through; afterwards the pane is as the user asked.
TEST(ListPaneAside, WhileTheWorkerReadsTheTextThePaneRefusesEveryEdit)
{
    for (const bool readOnlyAfter : {false, true}) {
        ShownPane shown;
        ASSERT_TRUE(shown.active());
        ListPane *pane = shown.pane;
        pane->append("kept");
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        AsideLatch latch(AsideStep::AddData); // just before it copies the text
        bool tried = false;
        bool held = false;
        makeAside(*pane, [&] {
            if (!latch.holding() || tried)
                return;
            tried = true;
            held = pane->textHeld() && pane->isReadOnly();
            pane->setReadOnly(false);
            QTest::keyClicks(pane, "typed");
            QTest::keyClick(pane, Qt::Key_Backspace);
            pane->paste();
            auto data = dragData({}, QStringLiteral("dropped"));
            dragAndDrop(pane->viewport(), *data, Qt::CopyAction);
            pane->setReadOnly(readOnlyAfter);
            latch.release();
        });
        pane->reserve(1 << 20);
        EXPECT_TRUE(tried);
        EXPECT_TRUE(held);
        EXPECT_EQ(pane->wholeText(), "kept\r\n");
        EXPECT_FALSE(pane->textHeld());
        EXPECT_EQ(pane->isReadOnly(), readOnlyAfter);
        QTest::keyClicks(pane, "z");
        EXPECT_EQ(pane->wholeText(), readOnlyAfter ? "kept\r\n" : "kept\r\nz");
    }
}

// A command that would change the text while the worker reads it stops the
// program, rather than let the worker read memory that was given back.
TEST(ListPaneAsideDeathTest, ACommandThatChangesTheTextWhileTheWorkerReadsItStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto clearWhileHeld = [] {
        ListPane pane;
        pane.append("kept");
        AsideLatch latch(AsideStep::AddData);
        makeAside(pane, [&] {
            if (!latch.holding())
                return;
            pane.clear();
            latch.release();
        });
        pane.reserve(1 << 20);
    };
    EXPECT_DEATH(clearWhileHeld(), "while another thread reads it");
}

} // namespace
