#include "window/paneaccessible.h"

#include "support/panes.h"
#include "window/listpane.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Three lines: Chinese, one with a byte that is not UTF-8, and a character
// beyond the basic plane (four bytes, one character, as AT-SPI counts).
const std::string kText = "第一行\r\nab\xff" "cd\r\n\xf0\x9d\x84\x9ex";

// The events a screen reader would get, while an assistive technology is
// taken to run (as Qt's bridge reports one); ends it again when it goes.
class ScreenReader {
public:
    ScreenReader()
    {
        s_events = &m_events;
        installPaneAccessibleOnce(); // so that the panes hear the start
        m_previous = setAccessibleEventSink(&ScreenReader::note);
        QAccessible::setActive(true);
    }
    ~ScreenReader()
    {
        QAccessible::setActive(false);
        setAccessibleEventSink(m_previous);
        s_events = nullptr;
    }
    // "insert 3 Z", "remove 2 b", "caret 4", one for each event about `pane`.
    std::vector<std::string> eventsAbout(QObject *pane) const
    {
        std::vector<std::string> seen;
        for (const auto &[object, text] : m_events)
            if (object == pane)
                seen.push_back(text);
        return seen;
    }
    void forget() { m_events.clear(); }

private:
    static void note(QAccessibleEvent *event)
    {
        std::string text;
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
            text = "insert " + std::to_string(e->changePosition()) + " " + e->textInserted().toStdString();
            break;
        }
        case QAccessible::TextRemoved: {
            auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
            text = "remove " + std::to_string(e->changePosition()) + " " + e->textRemoved().toStdString();
            break;
        }
        case QAccessible::TextCaretMoved:
            text = "caret " + std::to_string(static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition());
            break;
        case QAccessible::TextSelectionChanged: {
            auto *e = static_cast<QAccessibleTextSelectionEvent *>(event);
            text = "select " + std::to_string(e->selectionStart()) + " " + std::to_string(e->selectionEnd());
            break;
        }
        default:
            return;
        }
        s_events->emplace_back(event->object(), text);
    }

    static inline std::vector<std::pair<QObject *, std::string>> *s_events = nullptr;
    std::vector<std::pair<QObject *, std::string>> m_events;
    AccessibleEventSink m_previous = nullptr;
};

QAccessibleTextInterface *textOf(ListPane &pane)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&pane);
    return accessible ? accessible->textInterface() : nullptr;
}

// The text at `offset` by `boundary`, with its offsets: "[start,end) text".
std::string at(QAccessibleTextInterface &text, int offset, QAccessible::TextBoundaryType boundary)
{
    int start = -1;
    int end = -1;
    const QString found = text.textAtOffset(offset, boundary, &start, &end);
    return "[" + std::to_string(start) + "," + std::to_string(end) + ") " + found.toStdString();
}

// Without an assistive technology the pane pays nothing for one: no line
// index, no modification notices, which the editor would answer by counting
// characters.
TEST(PaneAccessible, WithoutAnAssistiveTechnologyThePaneKeepsNoIndexAndSendsNoNotices)
{
    ASSERT_FALSE(assistiveTechnologyActive());
    for (const bool madeAside : {false, true}) {
        ListPane pane;
        if (madeAside) {
            // A document built on another thread comes without one either.
            pane.setReserveInBackground([] {}, [] { return std::size_t(0); });
            pane.reserve(kText.size());
        }
        pane.append(kText);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&pane)->role(), QAccessible::EditableText);
        EXPECT_EQ(pane.SendScintilla(Sci::SCI_GETMODEVENTMASK), 0) << madeAside;
        EXPECT_EQ(pane.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX), Sci::SC_LINECHARACTERINDEX_NONE) << madeAside;
    }
}

// Once the screen reader stops, edits and caret moves tell it nothing more.
TEST(PaneAccessible, AfterTheScreenReaderStopsNothingIsTold)
{
    ScreenReader reader;
    ListPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.append(kText);
    QTest::keyClicks(&pane, "Z");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.eventsAbout(&pane).empty(); }, 5000));
    QAccessible::setActive(false);
    reader.forget();
    QTest::keyClick(&pane, Qt::Key_Backspace);
    QTest::keyClick(&pane, Qt::Key_Left);
    QTest::qWait(50);
    EXPECT_EQ(reader.eventsAbout(&pane), std::vector<std::string>());
}

// Offsets are characters, not bytes, on the pane's first document and on the
// one an import built on another thread, and whether the screen reader came
// before the pane or after it.
TEST(PaneAccessible, OffsetsCountCharactersOnEveryDocumentThePaneShows)
{
    ListPane before; // made before the screen reader starts
    ScreenReader reader;
    ListPane after;
    for (ListPane *pane : {&before, &after}) {
        for (const bool madeAside : {false, true}) {
            pane->clear();
            if (madeAside) {
                // A new buffer, made on another thread, replaces the document.
                pane->setReserveInBackground([] {}, [] { return std::size_t(0); });
                pane->reserve(kText.size());
            }
            pane->append(kText);
            QAccessibleTextInterface *text = textOf(*pane);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->characterCount(), 3 + 2 + 5 + 2 + 2 + 2); // the append ends the last line
            EXPECT_EQ(text->text(0, 3), QStringLiteral("第一行"));
            EXPECT_EQ(at(*text, 7, QAccessible::LineBoundary), "[5,12) ab\xef\xbf\xbd" "cd\r\n");
            EXPECT_EQ(at(*text, 7, QAccessible::CharBoundary), "[7,8) \xef\xbf\xbd");
            EXPECT_EQ(at(*text, 12, QAccessible::CharBoundary), "[12,13) \xf0\x9d\x84\x9e");
            EXPECT_EQ(at(*text, 13, QAccessible::LineBoundary), "[12,16) \xf0\x9d\x84\x9ex\r\n");
            text->setCursorPosition(13);
            EXPECT_EQ(pane->SendScintilla(Sci::SCI_GETCURRENTPOS), static_cast<long>(kText.size()) - 1);
            EXPECT_EQ(text->cursorPosition(), 13);
            // One past the end, on the empty last line, is the end, as -1 is.
            text->setCursorPosition(text->characterCount() + 1);
            EXPECT_EQ(text->cursorPosition(), text->characterCount());
            text->setSelection(0, 1, 3);
            int start = 0;
            int end = 0;
            text->selection(0, &start, &end);
            EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 3));
        }
    }
}

// In a line of many kilobytes, where characters are counted a block at a
// time, offsets still count what the editor counts as characters, with
// multi-byte, invalid and four-byte characters across the blocks' edges.
TEST(PaneAccessible, OffsetsCountCharactersAcrossTheBlocksOfALongLine)
{
    ScreenReader reader;
    ListPane pane;
    std::string line = "first\r\n";
    for (int i = 0; line.size() < 40000; ++i)
        line += std::string(static_cast<std::size_t>(i % 97), 'a') + (i % 3 == 0 ? "\xe4\xb8\xad" : i % 3 == 1 ? "\xff" : "\xf0\x9d\x84\x9e");
    pane.append(line);
    QAccessibleTextInterface *text = textOf(pane);
    ASSERT_NE(text, nullptr);
    const auto charactersTo = [&pane](long position) {
        return static_cast<int>(pane.SendScintilla(Sci::SCI_COUNTCHARACTERS, 0UL, position));
    };
    const long length = pane.SendScintilla(Sci::SCI_GETLENGTH);
    EXPECT_EQ(text->characterCount(), charactersTo(length));
    int checked = 0;
    for (long position = 0; position < length; position = pane.SendScintilla(Sci::SCI_POSITIONAFTER, position)) {
        if (position % 101 != 0 && position % 4096 > 8 && position % 4096 < 4088)
            continue; // every 101st byte, and every character near a block's edge
        const int offset = charactersTo(position);
        text->setCursorPosition(offset);
        ASSERT_EQ(pane.SendScintilla(Sci::SCI_GETCURRENTPOS), position) << offset;
        ASSERT_EQ(text->cursorPosition(), offset) << position;
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

// In a double-byte code page, where the editor keeps no character index,
// offsets still count the editor's characters from the start of the text,
// over lines in many blocks of the pane's own index, and after edits that
// add, join and take lines in the middle of it.
TEST(PaneAccessible, OffsetsCountCharactersInADoubleByteCodePageThroughEdits)
{
    struct Page {
        Page() { ListPane::setCodePage(936); }
        ~Page() { ListPane::setCodePage(65001); }
    } page;
    ScreenReader reader;
    ListPane pane;
    ASSERT_EQ(pane.SendScintilla(Sci::SCI_GETCODEPAGE), 936);
    // 中文 in GBK, ASCII, and a lead byte that stands alone before a byte no
    // character can end with.
    std::string lines;
    for (int i = 0; i < 5000; ++i)
        lines += std::string(static_cast<std::size_t>(i % 7), 'a') + (i % 3 == 0 ? "\xd6\xd0\xce\xc4" : i % 3 == 1 ? "\x81\x7f" : "") +
                 "?id=" + std::to_string(i) + "\r\n";
    pane.append(lines);
    QAccessibleTextInterface *text = textOf(pane);
    ASSERT_NE(text, nullptr);
    const auto charactersTo = [&pane](long position) {
        return static_cast<int>(pane.SendScintilla(Sci::SCI_COUNTCHARACTERS, 0UL, position));
    };
    // Every line's start near an edge of the index's blocks (of 128 lines) or every 97th line, and a
    // character within it, both ways.
    const auto offsetsMatch = [&](const char *after) {
        const long length = pane.SendScintilla(Sci::SCI_GETLENGTH);
        ASSERT_EQ(text->characterCount(), charactersTo(length)) << after;
        const long count = pane.SendScintilla(Sci::SCI_GETLINECOUNT);
        for (long line = 0; line < count; ++line) {
            if (line % 97 != 0 && line % 128 > 2 && line % 128 < 126)
                continue;
            const long start = pane.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
            const long within = std::min(length, pane.SendScintilla(Sci::SCI_POSITIONRELATIVE, start, 3L));
            for (const long position : {start, within}) {
                const int offset = charactersTo(position);
                text->setCursorPosition(offset);
                ASSERT_EQ(pane.SendScintilla(Sci::SCI_GETCURRENTPOS), position) << after << ", line " << line;
                ASSERT_EQ(text->cursorPosition(), offset) << after << ", line " << line;
            }
        }
    };
    offsetsMatch("the append");

    const auto positionOfLine = [&pane](long line) { return pane.SendScintilla(Sci::SCI_POSITIONFROMLINE, line); };
    const std::string typed = "\xd6\xd0";
    pane.SendScintilla(Sci::SCI_INSERTTEXT, positionOfLine(10) + 2, typed.c_str());
    offsetsMatch("a character typed");
    pane.SendScintilla(Sci::SCI_DELETERANGE, positionOfLine(10) + 2, 2L);
    offsetsMatch("a character deleted within its line");
    pane.SendScintilla(Sci::SCI_DELETERANGE, positionOfLine(1020), positionOfLine(1030) - positionOfLine(1020));
    offsetsMatch("lines across a block's edge deleted");
    reader.forget();
    const std::string pasted = lines.substr(0, lines.size() / 2); // 2500 lines
    pane.SendScintilla(Sci::SCI_INSERTTEXT, positionOfLine(2000), pasted.c_str());
    offsetsMatch("many lines pasted");
    pane.SendScintilla(Sci::SCI_DELETERANGE, positionOfLine(500) + 1, positionOfLine(3700) - positionOfLine(500));
    offsetsMatch("lines across blocks deleted");
    // An LF that comes to follow a CR joins the two line ends into one.
    const long joinAt = positionOfLine(1200) - 1; // between a line's CR and LF
    pane.SendScintilla(Sci::SCI_INSERTTEXT, joinAt, "x");
    offsetsMatch("a line end split");
    pane.SendScintilla(Sci::SCI_DELETERANGE, joinAt, 1L);
    offsetsMatch("a line end joined");
    // The insertion is heard at its offset in characters.
    const long at = positionOfLine(3000);
    reader.forget();
    pane.SendScintilla(Sci::SCI_INSERTTEXT, at, "\xce\xc4");
    text->cursorPosition(); // any question tells what came before it
    offsetsMatch("a last insertion");
    pane.SendScintilla(Sci::SCI_DELETERANGE, at, 2L);
    const std::vector<std::string> heard = {"insert " + std::to_string(charactersTo(at)) + " 文",
                                            "remove " + std::to_string(charactersTo(at)) + " 文"};
    EXPECT_EQ(reader.eventsAbout(&pane), heard);
}

// The very end of a line of more than a block, where the counting walks every
// block to the line's end: the offsets just before the line break, at it and
// after it map to their positions and back, whatever the last block holds.
TEST(PaneAccessible, TheEndOfALineLongerThanABlockHasItsOffset)
{
    ScreenReader reader;
    ListPane pane;
    const std::string chinese = "\xe4\xb8\xad";
    const std::string lines[] = {
        std::string(8192, 'a'),                    // blocks that end where the line does
        std::string(8193, 'a'),                    // a last block of one byte
        std::string(8190, 'a') + chinese,          // a character across the last block's edge
        std::string(5000, 'a') + chinese + "\xff", // a byte that is not UTF-8 at the end
    };
    for (const std::string &line : lines) {
        pane.clear();
        pane.append("x");
        pane.append(line);
        pane.append("y");
        QAccessibleTextInterface *text = textOf(pane);
        const int lineStart = 3;
        const int characters = static_cast<int>(pane.SendScintilla(Sci::SCI_COUNTCHARACTERS, 3ul, 3L + static_cast<long>(line.size())));
        const long lineEnd = 3 + static_cast<long>(line.size());
        for (const int past : {-1, 0, 1, 2}) { // the last character, the CR, the LF, the next line
            const int offset = lineStart + characters + past;
            text->setCursorPosition(offset);
            EXPECT_EQ(pane.SendScintilla(Sci::SCI_GETCURRENTPOS),
                      past < 0 ? pane.SendScintilla(Sci::SCI_POSITIONBEFORE, lineEnd) : lineEnd + past)
                << line.size() << " " << past;
            EXPECT_EQ(text->cursorPosition(), offset) << line.size() << " " << past;
        }
        // The editor steps over a line break as one.
        EXPECT_EQ(at(*text, lineStart + characters, QAccessible::CharBoundary),
                  "[" + std::to_string(lineStart + characters) + "," + std::to_string(lineStart + characters + 2) + ") \r\n");
        EXPECT_EQ(at(*text, lineStart + characters + 2, QAccessible::LineBoundary),
                  "[" + std::to_string(lineStart + characters + 2) + "," + std::to_string(lineStart + characters + 5) + ") y\r\n");
        // As the last line, without a line break: its end is the text's.
        pane.clear();
        const std::string last = "x\r\n" + line;
        pane.SendScintilla(Sci::SCI_APPENDTEXT, last.size(), last.c_str());
        text->setCursorPosition(lineStart + characters);
        EXPECT_EQ(pane.SendScintilla(Sci::SCI_GETCURRENTPOS), static_cast<long>(last.size())) << line.size();
        EXPECT_EQ(text->cursorPosition(), lineStart + characters) << line.size();
        EXPECT_EQ(text->characterCount(), lineStart + characters) << line.size();
    }
}

// A character whose lead byte was in the text before an insertion and whose
// trail bytes came with it is one character, at a line's end and within it;
// the insertion alone would count its trail bytes as two, and every line after
// would start two characters late.
TEST(PaneAccessible, ACharacterCompletedByAnInsertionIsCountedOnce)
{
    ScreenReader reader;
    struct Case {
        const char *before;
        long at;
        const char *inserted;
        const char *after; // as the screen reader reads it
    };
    const Case cases[] = {
        {"a\xe4\r\nz", 2, "\xb8\x80" "b", "a\xe4\xb8\x80" "b\r\nz"},
        {"x\xe4y\r\nz", 2, "\xb8\x80", "x\xe4\xb8\x80y\r\nz"},
    };
    for (const Case &c : cases) {
        ListPane pane;
        pane.SendScintilla(Sci::SCI_APPENDTEXT, std::strlen(c.before), c.before);
        pane.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(c.at), c.inserted);
        QAccessibleTextInterface *text = textOf(pane);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), 6) << c.after;
        EXPECT_EQ(at(*text, 5, QAccessible::CharBoundary), "[5,6) z") << c.after;
        EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), c.after);
    }
}

// A pane has at most one selection, number 0; the others neither exist nor
// change anything.
TEST(PaneAccessible, ThereIsOneSelectionNumberedZero)
{
    ScreenReader reader;
    ListPane pane;
    pane.append(kText);
    QAccessibleTextInterface *text = textOf(pane);
    ASSERT_NE(text, nullptr);
    const auto selection = [text](int index) {
        int start = -1;
        int end = -1;
        text->selection(index, &start, &end);
        return std::make_pair(start, end);
    };
    text->setCursorPosition(4);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(selection(0), std::make_pair(0, 0)); // none, though the caret is at 4
    text->setSelection(1, 1, 3);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 1, 3);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(selection(1), std::make_pair(0, 0));
    text->removeSelection(1);
    EXPECT_EQ(selection(0), std::make_pair(1, 3));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(text->cursorPosition(), 3);
}

// Where a character is on screen, and which character is at a point: a
// magnifier follows the caret by these, and the rectangle of the end is never
// empty.
TEST(PaneAccessible, CharactersHaveTheirPlaceOnScreen)
{
    ScreenReader reader;
    ListPane pane;
    pane.resize(300, 200);
    pane.show();
    pane.append("\xe4\xb8\xad" "ab"); // 中ab
    QAccessibleTextInterface *text = textOf(pane);
    const QRect chinese = text->characterRect(0);
    const QRect a = text->characterRect(1);
    EXPECT_GT(chinese.width(), 0);
    EXPECT_GT(chinese.height(), 0);
    EXPECT_EQ(a.left(), chinese.right() + 1);
    EXPECT_EQ(a.top(), chinese.top());
    EXPECT_EQ(text->offsetAtPoint(a.center()), 1);
    EXPECT_EQ(text->offsetAtPoint(chinese.center()), 0);
    EXPECT_GE(text->characterRect(text->characterCount()).width(), 1);
}

// Each edge of valid UTF-8 decodes as the editor counts: the first and last
// characters of each range as one, the bytes just past it each as one U+FFFD.
TEST(PaneAccessible, DecodesEachEdgeOfUtf8AsTheEditorCounts)
{
    ScreenReader reader;
    ListPane pane;
    const std::pair<const char *, std::u32string> cases[] = {
        {"\xe0\xa0\x80", U"\u0800"},                       // the first three-byte character
        {"\xe0\x9f\xbf", U"\uFFFD\uFFFD\uFFFD"},         // overlong
        {"\xed\x9f\xbf", U"\uD7FF"},                       // the last before the surrogates
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},         // a surrogate
        {"\xf0\x90\x80\x80", U"\U00010000"},              // the first four-byte character
        {"\xf0\x8f\xbf\xbf", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // overlong
        {"\xf4\x8f\xbf\xbd", U"\U0010FFFD"},              // the highest character
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past the highest code point
        {"\xe4\xb8", U"\uFFFD\uFFFD"},                  // a three-byte character cut short
        // Non-characters, which the editor steps through byte by byte.
        {"\xef\xbf\xbd", U"\uFFFD"},                     // U+FFFD itself
        {"\xef\xbf\xbe", U"\uFFFD\uFFFD\uFFFD"},       // U+FFFE
        {"\xef\xb7\x90", U"\uFFFD\uFFFD\uFFFD"},       // U+FDD0
        {"\xef\xb7\xaf", U"\uFFFD\uFFFD\uFFFD"},       // U+FDEF
        {"\xef\xb7\xb0", U"\uFDF0"},                     // the first after them
        {"\xf0\x9f\xbf\xbe", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // U+1FFFE
        {"\xf0\x9f\xbf\xbf", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // U+1FFFF
        {"\xf0\x9f\xbf\xbd", U"\U0001FFFD"},              // the one before them
        {"\xf4\x8f\xbf\xbf", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // U+10FFFF
    };
    for (const auto &[bytes, expected] : cases) {
        pane.clear();
        pane.append(std::string("|") + bytes + "|");
        pane.append("x"); // a line after, found through the line index
        QAccessibleTextInterface *text = textOf(pane);
        const std::u32string whole32 = U"|" + expected + U"|\r\nx\r\n";
        const QString whole = QString::fromUcs4(whole32.data(), qsizetype(whole32.size()));
        EXPECT_EQ(text->text(0, text->characterCount()), whole) << QByteArray(bytes).toHex().toStdString();
        // Each start of it too (offsets count characters): a read may end
        // just after a byte that begins a character but does not complete it.
        for (int end = 0; end < text->characterCount(); ++end)
            EXPECT_EQ(text->text(0, end), QString::fromUcs4(whole32.data(), end))
                << QByteArray(bytes).toHex().toStdString() << " " << end;
    }
}

// Past the last word or line there is nothing after, however the text ends,
// and before the first nothing before; in between each unit has its neighbours.
TEST(PaneAccessible, NothingFollowsTheLastUnitNorPrecedesTheFirst)
{
    ListPane pane;
    pane.setText(QStringLiteral("ab cd"));
    QAccessibleTextInterface *text = textOf(pane);
    ASSERT_NE(text, nullptr);
    for (const auto boundary : {QAccessible::WordBoundary, QAccessible::LineBoundary, QAccessible::CharBoundary}) {
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->textAfterOffset(4, boundary, &start, &end), QString()) << boundary;
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(5, 5)) << boundary;
        EXPECT_EQ(text->textBeforeOffset(0, boundary, &start, &end), QString()) << boundary;
        EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 0)) << boundary;
    }
    int start = -1;
    int end = -1;
    // With no boundary, the unit is the whole text, wherever the offset is.
    EXPECT_EQ(text->textAtOffset(3, QAccessible::NoBoundary, &start, &end), QStringLiteral("ab cd"));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 5));
    EXPECT_EQ(text->textBeforeOffset(4, QAccessible::CharBoundary, &start, &end), QStringLiteral("c"));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(3, 4));
    EXPECT_EQ(text->textAfterOffset(0, QAccessible::CharBoundary, &start, &end), QStringLiteral("b"));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 2));
}

// Each edit the user makes is one event with its place and text, and the
// caret's move one more; a command's change is none.
TEST(PaneAccessible, TypingAndDeletingAreHeardWithTheirCharacterOffsets)
{
    ScreenReader reader;
    ListPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.append(kText);
    pane.append(addressLines(3));
    reader.forget();
    // Each action, then the repaint that reports where the caret went: the
    // events come to two for each action but the first.
    std::size_t expectedSoFar = 1;
    const auto settle = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.eventsAbout(&pane).size() >= expectedSoFar; }, 5000));
        expectedSoFar += 2;
    };
    textOf(pane)->setCursorPosition(3); // after 第一行
    settle();
    QTest::keyClicks(&pane, "Z");
    settle();
    QTest::keyClick(&pane, Qt::Key_Backspace);
    settle();
    QTest::keyClick(&pane, Qt::Key_Backspace);
    settle();

    const std::vector<std::string> expected = {"caret 3",  "insert 3 Z", "caret 4",
                                               "remove 3 Z", "caret 3",  "remove 2 行", "caret 2"};
    EXPECT_EQ(reader.eventsAbout(&pane), expected);
    EXPECT_EQ(textOf(pane)->text(0, 3), QStringLiteral("第一\r"));

    // Selecting is heard with the selection's offsets; a move that leaves
    // nothing selected, as the caret alone.
    reader.forget();
    for (const std::size_t soFar : {2, 4}) { // each Shift+Left: a caret move and a selection
        QTest::keyClick(&pane, Qt::Key_Left, Qt::ShiftModifier);
        QTest::qWaitFor([&] { return reader.eventsAbout(&pane).size() >= soFar; }, 5000);
    }
    QTest::keyClick(&pane, Qt::Key_Right);
    QTest::qWaitFor([&] { return reader.eventsAbout(&pane).size() >= 5; }, 5000);
    QTest::qWait(50);
    const std::vector<std::string> selecting = {"caret 1", "select 1 2", "caret 0", "select 0 2", "caret 2"};
    EXPECT_EQ(reader.eventsAbout(&pane), selecting);
}

// A screen reader that starts while a pane's caret rests at the end of its
// text hears the first move, even one to the very start.
TEST(PaneAccessible, TheFirstCaretMoveAfterTheScreenReaderStartsIsHeard)
{
    ListPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    pane.append(kText);
    QCoreApplication::processEvents();
    ASSERT_NE(QAccessible::queryAccessibleInterface(&pane), nullptr);
    ScreenReader reader;
    QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.eventsAbout(&pane).empty(); }, 5000));
    EXPECT_EQ(reader.eventsAbout(&pane), std::vector<std::string>{"caret 0"});
}

// An edit of up to a megabyte is told with its text; a larger one, which no
// screen reader would read out, without it.
TEST(PaneAccessible, EditsUpToAMegabyteAreToldWithTheirText)
{
    ScreenReader reader;
    ListPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    constexpr std::size_t kMegabyte = 1024 * 1024;
    for (const std::size_t size : {kMegabyte, kMegabyte + 1}) {
        pane.clear();
        reader.forget();
        pane.SendScintilla(Sci::SCI_INSERTTEXT, 0ul, std::string(size, 'a').c_str());
        const auto told = [&] {
            for (const std::string &event : reader.eventsAbout(&pane))
                if (event.rfind("insert 0 ", 0) == 0)
                    return event.size() - std::string("insert 0 ").size();
            return std::string::npos;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return told() != std::string::npos; }, 5000)) << size;
        EXPECT_EQ(told(), size <= kMegabyte ? size : 0) << size;
    }
}

} // namespace

namespace {

// Lines with Chinese, so that characters and bytes differ: "宝贝N?id=N\r\n".
std::string chineseLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "\xe5\xae\x9d\xe8\xb4\x9d" + std::to_string(i) + "?id=" + std::to_string(i) + "\r\n";
    return lines;
}

QString linesFrom(int first, int end)
{
    QString text;
    for (int i = first; i < end; ++i)
        text += QStringLiteral("宝贝%1?id=%1\r\n").arg(i);
    return text;
}

std::pair<int, int> selectionOf(QAccessibleTextInterface &text)
{
    int start = -1;
    int end = -1;
    text.selection(0, &start, &end);
    return {start, end};
}

} // namespace

// A pane of more than a megabyte shows a screen reader the lines around the
// caret, 200 to a block with 100 more on each side, and says so in its
// description; offsets count from the window's start, and the selection is
// cut to it. The window stays while the caret moves within its block, and
// goes with it to the next.
TEST(PaneAccessible, APaneOfMoreThanAMegabyteShowsTheLinesAroundTheCaret)
{
    ScreenReader reader;
    ListPane pane;
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const std::string lines = chineseLines(60000); // about 1.3 MB
    pane.append(std::string_view(lines).substr(0, lines.size() - 2)); // the append ends the last line
    ASSERT_GT(pane.SendScintilla(Sci::SCI_GETLENGTH), 1024 * 1024);
    QAccessibleTextInterface *text = textOf(pane);
    ASSERT_NE(text, nullptr);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&pane);

    pane.SendScintilla(Sci::SCI_GOTOLINE, 12345);
    const QString window = linesFrom(12100, 12500);
    EXPECT_EQ(text->characterCount(), window.size());
    EXPECT_EQ(text->text(0, -1), window);
    const int caret = static_cast<int>(linesFrom(12100, 12345).size());
    EXPECT_EQ(text->cursorPosition(), caret);
    const int lineLength = static_cast<int>(linesFrom(12345, 12346).size());
    EXPECT_EQ(at(*text, caret, QAccessible::LineBoundary), "[" + std::to_string(caret) + "," +
                                                               std::to_string(caret + lineLength) + ") " +
                                                               linesFrom(12345, 12346).toStdString());
    EXPECT_EQ(at(*text, 5, QAccessible::NoBoundary), "[0," + std::to_string(window.size()) + ") " + window.toStdString());
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textBeforeOffset(0, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(text->textAfterOffset(window.size() - 1, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("共 60000 行，只读出光标附近的第 12101 至 12500 行"));
    // The caret set through the window lands in the pane's line.
    text->setCursorPosition(caret + lineLength + 2);
    EXPECT_EQ(pane.SendScintilla(Sci::SCI_POSITIONFROMLINE, 12346) + 6, pane.SendScintilla(Sci::SCI_GETCURRENTPOS));

    // Select all, which leaves the caret at the start: the selection read is
    // the whole of the first window.
    pane.SendScintilla(Sci::SCI_SELECTALL);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(selectionOf(*text), std::make_pair(0, static_cast<int>(linesFrom(0, 300).size())));

    // Typing is told where the window has it, and the caret moves are heard
    // across a block's edge even where the offset stays the same.
    pane.SendScintilla(Sci::SCI_GOTOLINE, 12399);
    QCoreApplication::processEvents();
    reader.forget();
    QTest::keyClicks(&pane, "Z");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader.eventsAbout(&pane).size() >= 2; }, 5000));
    const int atLine = static_cast<int>(linesFrom(12100, 12399).size());
    EXPECT_EQ(reader.eventsAbout(&pane), (std::vector<std::string>{"insert " + std::to_string(atLine) + " Z",
                                                                   "caret " + std::to_string(atLine + 1)}));
    reader.forget();
    QTest::keyClick(&pane, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.eventsAbout(&pane).empty(); }, 5000));
    const int nextWindow = static_cast<int>(linesFrom(12300, 12400).size()) + 2; // Z, and the caret after it
    EXPECT_EQ(reader.eventsAbout(&pane), std::vector<std::string>{"caret " + std::to_string(nextWindow)});
    EXPECT_EQ(text->cursorPosition(), nextWindow);
    EXPECT_EQ(text->text(0, 8), QStringLiteral("宝贝12300?"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("共 60000 行，只读出光标附近的第 12301 至 12700 行"));

    // The first block has no lines before it, the last none after.
    pane.SendScintilla(Sci::SCI_DOCUMENTSTART);
    EXPECT_EQ(text->text(0, -1), linesFrom(0, 300));
    pane.SendScintilla(Sci::SCI_DOCUMENTEND);
    EXPECT_EQ(text->text(0, -1), linesFrom(59900, 60000));
    EXPECT_EQ(text->cursorPosition(), text->characterCount());
}

// Where lines are long, the window is 128 KiB around the caret, to the end of
// the character there, and starts and ends between characters; a pane of up to a megabyte is read whole.
TEST(PaneAccessible, AWindowOfLongLinesIsCutBetweenCharactersAndAMegabyteIsReadWhole)
{
    ScreenReader reader;
    ListPane pane;
    std::string line;
    for (int i = 0; i < 500000; ++i)
        line += "\xe4\xb8\xad"; // 中
    pane.append(line);
    pane.SendScintilla(Sci::SCI_GOTOPOS, 3 * 250001);
    QAccessibleTextInterface *text = textOf(pane);
    const QString window = text->text(0, -1);
    EXPECT_EQ(window.size(), text->characterCount());
    EXPECT_GT(window.size(), 128 * 1024 / 3 - 2);
    EXPECT_LE(window.size(), 128 * 1024 / 3 + 1); // and the character at its end
    EXPECT_EQ(window, QString(window.size(), QChar(0x4E2D)));
    const int caret = text->cursorPosition();
    EXPECT_GT(caret, 0);
    EXPECT_LT(caret, window.size());
    EXPECT_EQ(at(*text, caret, QAccessible::CharBoundary), "[" + std::to_string(caret) + "," + std::to_string(caret + 1) + ") 中");

    // Near the long line's end the window starts within it and takes the
    // short lines after it.
    pane.append("x?id=1");
    pane.append("x?id=2");
    pane.SendScintilla(Sci::SCI_GOTOPOS, 3 * 499990);
    const QString withLines = text->text(0, -1);
    EXPECT_EQ(withLines.size(), text->characterCount());
    ASSERT_TRUE(withLines.endsWith(QStringLiteral("中\r\nx?id=1\r\nx?id=2\r\n"))) << withLines.right(30).toStdString();
    const int second = static_cast<int>(withLines.size()) - 8;
    EXPECT_EQ(at(*text, second + 2, QAccessible::LineBoundary),
              "[" + std::to_string(second) + "," + std::to_string(second + 8) + ") x?id=2\r\n");
    text->setCursorPosition(second);
    EXPECT_EQ(pane.SendScintilla(Sci::SCI_GETCURRENTPOS), 3 * 500000 + 10);
    EXPECT_EQ(text->cursorPosition(), second);
    text->setCursorPosition(second - 11);
    EXPECT_EQ(pane.SendScintilla(Sci::SCI_GETCURRENTPOS), 3 * 500000 - 3);
    EXPECT_EQ(text->cursorPosition(), second - 11);

    pane.clear();
    pane.SendScintilla(Sci::SCI_APPENDTEXT, 1024 * 1024, std::string(1024 * 1024, 'a').c_str());
    pane.SendScintilla(Sci::SCI_GOTOPOS, 500000);
    EXPECT_EQ(text->characterCount(), 1024 * 1024);
    EXPECT_EQ(text->cursorPosition(), 500000);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&pane)->text(QAccessible::Description), QString());
}
