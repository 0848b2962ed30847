#include "window/paneaccessible.h"

#include "platform/codepage.h"
#include "window/listpane.h"
#include "window/qtaccessibilitybridge.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using Sci = QsciScintillaBase;
constexpr unsigned long kUtf32 = Sci::SC_LINECHARACTERINDEX_UTF32;
// An edit larger than this is reported without its text, which a screen
// reader would not read out anyway.
constexpr long kLargestReportedEdit = 1024 * 1024;

bool s_active = false;
AccessibleEventSink s_sink = &QAccessible::updateAccessibility;

long send(const ListPane &pane, unsigned int message, unsigned long wParam = 0, long lParam = 0)
{
    return pane.SendScintilla(message, wParam, lParam);
}

// The length of the UTF-8 character that starts `bytes`, or 0 when it is not
// a valid one (Scintilla then takes the byte as a character of its own).
int validUtf8Length(const unsigned char *bytes, long available)
{
    const unsigned char lead = bytes[0];
    const int length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > available)
        return 0;
    for (int i = 1; i < length; ++i)
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
    // No overlong forms, surrogates or code points past U+10FFFF.
    if ((lead == 0xE0 && bytes[1] < 0xA0) || (lead == 0xED && bytes[1] > 0x9F) ||
        (lead == 0xF0 && bytes[1] < 0x90) || (lead == 0xF4 && bytes[1] > 0x8F))
        return 0;
    // No non-characters either, which the editor steps through a byte at a
    // time: U+FDD0 to U+FDEF, and the last two code points of each plane.
    if ((lead == 0xEF && bytes[1] == 0xB7 && bytes[2] >= 0x90 && bytes[2] <= 0xAF) ||
        (lead == 0xEF && bytes[1] == 0xBF && bytes[2] >= 0xBE) ||
        (length == 4 && (bytes[1] & 0x0F) == 0x0F && bytes[2] == 0xBF && bytes[3] >= 0xBE))
        return 0;
    return length;
}

// The bytes of a pane in code page `page` as text. In UTF-8, one character
// for each character Scintilla counts: a byte that is not valid UTF-8 reads
// as U+FFFD, and runs of valid text are decoded whole. A double-byte page's
// text is the system's conversion, as the pane shows it.
QString decoded(const char *data, long size, long page)
{
    if (page != Sci::SC_CP_UTF8)
        return QString::fromStdU16String(
            platform::decodeCodePage(std::string_view(data, static_cast<std::size_t>(size)), static_cast<unsigned>(page)));
    QString text;
    text.reserve(static_cast<qsizetype>(size));
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    long run = 0; // where the valid run being gathered starts
    for (long at = 0; at < size;) {
        const int length = validUtf8Length(bytes + at, size - at);
        if (length > 0) {
            at += length;
            continue;
        }
        text += QString::fromUtf8(data + run, static_cast<qsizetype>(at - run));
        text += QChar(QChar::ReplacementCharacter);
        run = ++at;
    }
    text += QString::fromUtf8(data + run, static_cast<qsizetype>(size - run));
    return text;
}

QString textOfRange(const ListPane &pane, long from, long to)
{
    if (to <= from)
        return QString();
    QByteArray bytes(static_cast<qsizetype>(to - from) + 1, Qt::Uninitialized); // and the editor's NUL
    pane.SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, bytes.data());
    return decoded(bytes.constData(), to - from, send(pane, Sci::SCI_GETCODEPAGE));
}

// Characters within one line are counted a block at a time: a block of ASCII
// bytes that starts a character has as many characters as bytes, so that a
// line of megabytes is not walked a character at a time at every caret move
// (in a double-byte code page too, as no lead byte is among them). Other
// blocks are counted by the editor, their end moved out of any character.
constexpr long kCountedBlock = 4096;

bool allAscii(std::string_view bytes)
{
    unsigned char any = 0;
    for (const char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

struct Block {
    long end;
    long characters;
};

// The block that starts at character boundary `from` and ends at most at
// `limit`, with its characters.
Block blockFrom(const ListPane &pane, std::string_view text, long from, long limit)
{
    long end = std::min(limit, from + kCountedBlock);
    if (allAscii(text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(end - from))))
        return {end, end - from};
    if (end < limit) // out of the character that holds the byte before it
        end = std::min(limit, send(pane, Sci::SCI_POSITIONAFTER,
                                   static_cast<unsigned long>(send(pane, Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(end)))));
    return {end, send(pane, Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(from), end)};
}

long charactersBetween(const ListPane &pane, long from, long to)
{
    if (to - from <= kCountedBlock)
        return send(pane, Sci::SCI_COUNTCHARACTERS, static_cast<unsigned long>(from), to);
    const std::string_view text = pane.textView();
    long characters = 0;
    while (from < to) {
        const Block block = blockFrom(pane, text, from, to);
        characters += block.characters;
        from = block.end;
    }
    return characters;
}

// The position `characters` after `from`, within the line that ends at `end`.
long positionAfter(const ListPane &pane, long from, long characters, long end)
{
    if (end - from > kCountedBlock) {
        const std::string_view text = pane.textView();
        while (from < end) {
            const Block block = blockFrom(pane, text, from, end);
            if (characters < block.characters)
                break;
            characters -= block.characters;
            from = block.end;
        }
    }
    return send(pane, Sci::SCI_POSITIONRELATIVE, static_cast<unsigned long>(from), characters);
}

long lineStartPosition(const ListPane &pane, long line)
{
    return send(pane, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

// The characters before each line of a pane in a double-byte code page, for
// which the editor keeps no character index. The lines are taken in blocks of
// about kIndexBlockLines, each with its number of lines and, once asked for,
// its characters; an edit makes only the block where it happens count its
// lines and characters again, so that an offset costs a pass over the blocks'
// counts and the characters of one block, never a walk from the start of the
// text. It is told of each edit before it happens, as the pane's events are,
// and settles it once the document's length shows it done; another document,
// or a line count that does not add up, starts it afresh.
class DbcsLineIndex : public QObject {
public:
    static constexpr char kName[] = "paneDbcsLineIndex";
    static constexpr long kIndexBlockLines = 128;

    explicit DbcsLineIndex(const ListPane &pane, QObject *owner = nullptr) : QObject(owner), m_pane(pane)
    {
        setObjectName(QLatin1String(kName));
    }

    // The pane's own, or nullptr.
    static DbcsLineIndex *of(const ListPane &pane)
    {
        return static_cast<DbcsLineIndex *>(pane.findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

    // The characters before `line`.
    long lineStart(long line)
    {
        settle();
        long first = 0;
        long characters = 0;
        for (Block &block : m_blocks) {
            if (line < first + block.lines)
                break;
            characters += charactersOf(block, first);
            first += block.lines;
        }
        return characters + charactersBetween(m_pane, lineStartPosition(m_pane, first), lineStartPosition(m_pane, line));
    }

    // The line that holds character `offset`: the last one for an offset past the end.
    long lineOf(long offset)
    {
        settle();
        long first = 0;
        long characters = 0;
        std::size_t i = 0;
        for (; i + 1 < m_blocks.size(); ++i) {
            const long inBlock = charactersOf(m_blocks[i], first);
            if (offset < characters + inBlock)
                break;
            characters += inBlock;
            first += m_blocks[i].lines;
        }
        // The last line of the block that starts at most `offset` characters in.
        const long from = lineStartPosition(m_pane, first);
        long low = first;
        long high = first + m_blocks[i].lines - 1;
        while (low < high) {
            const long middle = low + (high - low + 1) / 2;
            if (characters + charactersBetween(m_pane, from, lineStartPosition(m_pane, middle)) <= offset)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }

    // Told before the editor inserts at `position` or deletes `length` bytes there.
    void beforeInsert(long position) { expectEdit(position, 0); }
    void beforeDelete(long position, long length) { expectEdit(position, length); }

private:
    struct Block {
        long lines;
        long characters; // -1 until counted
    };

    long charactersOf(Block &block, long first) const
    {
        if (block.characters < 0)
            block.characters =
                charactersBetween(m_pane, lineStartPosition(m_pane, first), lineStartPosition(m_pane, first + block.lines));
        return block.characters;
    }

    long lineCount() const { return send(m_pane, Sci::SCI_GETLINECOUNT); }

    long total() const
    {
        long lines = 0;
        for (const Block &block : m_blocks)
            lines += block.lines;
        return lines;
    }

    void rebuild()
    {
        m_document = reinterpret_cast<void *>(send(m_pane, Sci::SCI_GETDOCPOINTER));
        m_blocks.clear();
        for (long lines = lineCount(); lines > 0; lines -= kIndexBlockLines)
            m_blocks.push_back({std::min(lines, kIndexBlockLines), -1});
        m_edit = Edit();
    }

    void expectEdit(long position, long length)
    {
        settle();
        const long first = send(m_pane, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        const long last = send(m_pane, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position + length));
        m_edit = {true, send(m_pane, Sci::SCI_GETLENGTH), first, last};
    }

    // Brings the blocks up to the document: an edit that has happened since
    // it was told changes the block of its first line, which takes the
    // lines it adds or keeps those of the blocks it removes lines from.
    void settle()
    {
        if (reinterpret_cast<void *>(send(m_pane, Sci::SCI_GETDOCPOINTER)) != m_document || m_blocks.empty()) {
            rebuild();
            return;
        }
        if (m_edit.expected && send(m_pane, Sci::SCI_GETLENGTH) != m_edit.lengthBefore) {
            const Edit edit = std::exchange(m_edit, Edit());
            std::size_t at = 0;
            long first = 0;
            while (at + 1 < m_blocks.size() && edit.firstLine >= first + m_blocks[at].lines)
                first += m_blocks[at++].lines;
            // The lines after the first that a deletion takes, from the blocks that hold them.
            long removed = edit.lastLine - edit.firstLine;
            long blockFirst = first;
            for (std::size_t i = at; removed > 0 && i < m_blocks.size(); ++i) {
                const long from = std::max(edit.firstLine + 1, blockFirst);
                const long to = std::min(edit.lastLine + 1, blockFirst + m_blocks[i].lines);
                blockFirst += m_blocks[i].lines;
                if (to > from) {
                    m_blocks[i].lines -= to - from;
                    m_blocks[i].characters = -1;
                    removed -= to - from;
                }
            }
            // What the edit adds, or the line ends it joins: a CR and an LF
            // that come to stand together are one.
            m_blocks[at].lines += lineCount() - total();
            m_blocks[at].characters = -1;
            split(at);
            m_blocks.erase(std::remove_if(m_blocks.begin(), m_blocks.end(), [](const Block &b) { return b.lines <= 0; }),
                           m_blocks.end());
        }
        if (m_blocks.empty() || total() != lineCount())
            rebuild();
    }

    // A block grown past twice the size, by a paste of many lines, in blocks of the size.
    void split(std::size_t at)
    {
        const long lines = m_blocks[at].lines;
        if (lines <= 2 * kIndexBlockLines)
            return;
        std::vector<Block> pieces;
        for (long left = lines; left > 0; left -= kIndexBlockLines)
            pieces.push_back({std::min(left, kIndexBlockLines), -1});
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(at));
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());
    }

    struct Edit {
        bool expected = false;
        long lengthBefore = 0;
        long firstLine = 0;
        long lastLine = 0;
    };

    const ListPane &m_pane;
    void *m_document = nullptr;
    std::vector<Block> m_blocks;
    Edit m_edit;
};

bool countsUtf8(const ListPane &pane)
{
    return send(pane, Sci::SCI_GETCODEPAGE) == Sci::SC_CP_UTF8;
}

// A pane of more than this many bytes shows assistive technologies a window
// of its text around the caret instead of the whole: a screen reader asks for
// the whole text after each typed key and each selection (Orca does), and
// gives up on an answer that takes longer than 0.8 s; the whole of a pane of
// a million lines is a hundred megabytes, and past 128 MiB no answer fits in
// one D-Bus message at all.
constexpr long kWholeTextUpTo = 1024 * 1024;
// The window: the block of lines that holds the caret's line, with some lines
// before and after it, so that reading line by line goes on across a block's
// edge. Blocks stay put while the caret moves within one, so the offsets a
// screen reader has kept stay true until the caret leaves it.
constexpr long kWindowBlockLines = 200;
constexpr long kWindowMarginLines = 100;
// At most this many bytes of it, around the caret, where lines are long.
constexpr long kWindowBytes = 128 * 1024;

// `position` moved forward out of any character it falls inside.
long characterStart(const ListPane &pane, long position)
{
    if (position <= 0)
        return 0;
    return send(pane, Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(send(pane, Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(position))));
}

// The bytes [from, to) of the pane that assistive technologies see.
struct TextWindow {
    long from;
    long to;
    bool whole;
};

TextWindow textWindow(const ListPane &pane)
{
    const long length = send(pane, Sci::SCI_GETLENGTH);
    if (length <= kWholeTextUpTo)
        return {0, length, true};
    const long caret = send(pane, Sci::SCI_GETCURRENTPOS);
    const long lines = send(pane, Sci::SCI_GETLINECOUNT);
    const long block = send(pane, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)) / kWindowBlockLines;
    const long firstLine = std::max(0L, block * kWindowBlockLines - kWindowMarginLines);
    const long endLine = (block + 1) * kWindowBlockLines + kWindowMarginLines;
    long from = send(pane, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
    long to = endLine >= lines ? length : send(pane, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(endLine));
    if (to - from > kWindowBytes) {
        // Pieces of half the window, so that it too stays put while the
        // caret moves within one.
        constexpr long piece = kWindowBytes / 2;
        const long start = std::max(from, caret / piece * piece - piece / 2);
        const long end = std::min(to, start + kWindowBytes);
        from = characterStart(pane, end == to ? std::max(from, to - kWindowBytes) : start);
        to = characterStart(pane, end);
    }
    return {from, to, false};
}

// Offsets (characters) and positions (bytes) of a pane, through a line
// index: a line's first offset, then the characters within the line. The
// editor keeps the index of a UTF-8 pane; a pane in a double-byte code page
// has the pane's own DbcsLineIndex while an assistive technology is active,
// and otherwise one made for the question, which counts from the start. Both
// count from the start of the pane's window, and stay within it. A window that
// starts within a line, which may be megabytes long, counts from its start
// instead of the line's, so that nothing is counted past the window.
class Offsets {
public:
    explicit Offsets(const ListPane &pane) : m_pane(pane)
    {
        if (!countsUtf8(pane)) {
            m_dbcs = DbcsLineIndex::of(pane);
            if (!m_dbcs) {
                m_own = std::make_unique<DbcsLineIndex>(pane);
                m_dbcs = m_own.get();
            }
        } else if ((send(pane, Sci::SCI_GETLINECHARACTERINDEX) & kUtf32) == 0) {
            const_cast<ListPane &>(pane).SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, kUtf32);
        }
        m_window = textWindow(pane);
        m_firstLine = send(pane, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(m_window.from));
        m_withinLine = m_window.from != send(pane, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(m_firstLine));
        if (m_withinLine && m_firstLine + 1 < send(pane, Sci::SCI_GETLINECOUNT))
            m_nextLine = send(pane, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(m_firstLine + 1));
    }

    const TextWindow &window() const { return m_window; }
    // The window's first and last positions.
    long start() const { return m_window.from; }
    long end() const { return m_window.to; }
    long count() const { return offsetOf(end()); }
    long clamped(long position) const { return std::clamp(position, start(), end()); }

    long offsetOf(long position) const
    {
        position = clamped(position);
        if (onFirstLine(position))
            return charactersBetween(m_pane, start(), position);
        return offsetInPane(position) - base();
    }

    // -1, as the text interface allows, stands for the end.
    long positionOf(long offset) const
    {
        if (offset < 0)
            return end();
        const long length = send(m_pane, Sci::SCI_GETLENGTH);
        if (m_withinLine && (m_nextLine < 0 || m_nextLine > end() || offset < charactersBetween(m_pane, start(), m_nextLine))) {
            const long position = positionAfter(m_pane, start(), offset, m_nextLine < 0 ? length : m_nextLine);
            return clamped(offset > 0 && position == 0 ? length : position);
        }
        offset += base();
        const long line = m_dbcs ? m_dbcs->lineOf(offset)
                                 : send(m_pane, Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset), kUtf32);
        const long start = lineStartPosition(m_pane, line);
        const long within = offset - lineOffset(line);
        const long end = lineStartPosition(m_pane, line + 1);
        const long position = positionAfter(m_pane, start, within, end < start ? length : end);
        return clamped(within > 0 && position == 0 ? length : position);
    }

private:
    bool onFirstLine(long position) const { return m_withinLine && (m_nextLine < 0 || position < m_nextLine); }

    long offsetInPane(long position) const
    {
        const long line = send(m_pane, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
        return lineOffset(line) + charactersBetween(m_pane, lineStartPosition(m_pane, line), position);
    }

    // The pane's offset of the window's start, for the lines after its first:
    // counted back from the next line's start when the window starts within
    // a line. Asked only when the window holds a next line.
    long base() const
    {
        const long firstIndex = lineOffset(m_firstLine);
        if (!m_withinLine)
            return firstIndex;
        return lineOffset(m_firstLine + 1) - charactersBetween(m_pane, start(), m_nextLine);
    }

    long lineOffset(long line) const
    {
        return m_dbcs ? m_dbcs->lineStart(line)
                      : send(m_pane, Sci::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line), kUtf32);
    }

    const ListPane &m_pane;
    DbcsLineIndex *m_dbcs = nullptr;
    std::unique_ptr<DbcsLineIndex> m_own;
    TextWindow m_window{};
    long m_firstLine = 0;
    bool m_withinLine = false; // the window starts after its first line's start
    long m_nextLine = -1;      // where the line after the window's first starts, when it starts within one
};

// The byte range of the unit of `boundary` that holds `position`, cut to the
// window. Lines take their line break with them; sentences and paragraphs are
// lines, as a list has no other.
std::pair<long, long> unitAt(const ListPane &pane, const Offsets &offsets, long position,
                             QAccessible::TextBoundaryType boundary)
{
    const long length = send(pane, Sci::SCI_GETLENGTH);
    const auto at = static_cast<unsigned long>(position);
    std::pair<long, long> unit;
    switch (boundary) {
    case QAccessible::CharBoundary:
        unit = {position, position < length ? send(pane, Sci::SCI_POSITIONAFTER, at) : position};
        break;
    case QAccessible::WordBoundary:
        unit = {send(pane, Sci::SCI_WORDSTARTPOSITION, at, 0), send(pane, Sci::SCI_WORDENDPOSITION, at, 0)};
        break;
    case QAccessible::NoBoundary:
        unit = {0, length};
        break;
    default: {
        const long line = send(pane, Sci::SCI_LINEFROMPOSITION, at);
        unit = {send(pane, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)),
                std::min(length, send(pane, Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1)))};
    }
    }
    return {offsets.clamped(unit.first), offsets.clamped(unit.second)};
}

class PaneAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit PaneAccessible(ListPane *pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        s.readOnly = pane().isReadOnly();
        s.editable = !s.readOnly;
        return s;
    }

    // A pane that shows a window of its text says which lines it holds, as
    // the screen reader reads the description when the pane takes the focus.
    QString text(QAccessible::Text t) const override
    {
        QString said = QAccessibleWidget::text(t);
        if (t != QAccessible::Description)
            return said;
        const TextWindow window = textWindow(pane());
        if (window.whole)
            return said;
        const auto lineOf = [this](long position) {
            return send(pane(), Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)) + 1;
        };
        const QString note = QStringLiteral("共 %1 行，只读出光标附近的第 %2 至 %3 行")
                                 .arg(pane().lines())
                                 .arg(lineOf(window.from))
                                 .arg(lineOf(std::max(window.from, window.to - 1)));
        return said.isEmpty() ? note : said + QStringLiteral("；") + note;
    }

    // The column label names the pane. Qt finds a label only among the
    // widget's siblings, and each label sits in its own layout cell.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto found = QAccessibleWidget::relations(match);
        if (!(match & QAccessible::Label))
            return found;
        for (const auto &[other, relation] : std::as_const(found))
            if (relation & QAccessible::Label)
                return found;
        for (QLabel *label : pane().window()->findChildren<QLabel *>())
            if (label->buddy() == &pane())
                if (QAccessibleInterface *named = QAccessible::queryAccessibleInterface(label))
                    found.append({named, QAccessible::Label});
        return found;
    }

    // Text
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        const Offsets offsets(pane());
        *startOffset = static_cast<int>(offsets.offsetOf(send(pane(), Sci::SCI_GETSELECTIONSTART)));
        *endOffset = static_cast<int>(offsets.offsetOf(send(pane(), Sci::SCI_GETSELECTIONEND)));
    }
    int selectionCount() const override
    {
        return send(pane(), Sci::SCI_GETSELECTIONSTART) == send(pane(), Sci::SCI_GETSELECTIONEND) ? 0 : 1;
    }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override
    {
        if (index == 0)
            pane().SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(send(pane(), Sci::SCI_GETCURRENTPOS)));
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index != 0)
            return;
        const Offsets offsets(pane());
        pane().SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(offsets.positionOf(startOffset)),
                             offsets.positionOf(endOffset));
    }
    int cursorPosition() const override
    {
        return static_cast<int>(Offsets(pane()).offsetOf(send(pane(), Sci::SCI_GETCURRENTPOS)));
    }
    void setCursorPosition(int offset) override
    {
        pane().SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(Offsets(pane()).positionOf(offset)));
    }
    QString text(int startOffset, int endOffset) const override
    {
        const Offsets offsets(pane());
        return textOfRange(pane(), offsets.positionOf(startOffset), offsets.positionOf(endOffset));
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        const Offsets offsets(pane());
        return unitText(offsets, unitAt(pane(), offsets, offsets.positionOf(offset), boundary), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        const Offsets offsets(pane());
        const long start = unitAt(pane(), offsets, offsets.positionOf(offset), boundary).first;
        if (start <= offsets.start() || boundary == QAccessible::NoBoundary)
            return unitText(offsets, {start, start}, startOffset, endOffset);
        const long before = send(pane(), Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(start));
        return unitText(offsets, unitAt(pane(), offsets, before, boundary), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        const Offsets offsets(pane());
        const long end = unitAt(pane(), offsets, offsets.positionOf(offset), boundary).second;
        if (end >= offsets.end() || boundary == QAccessible::NoBoundary)
            return unitText(offsets, {end, end}, startOffset, endOffset);
        return unitText(offsets, unitAt(pane(), offsets, end, boundary), startOffset, endOffset);
    }
    int characterCount() const override { return static_cast<int>(Offsets(pane()).count()); }
    QRect characterRect(int offset) const override
    {
        const auto position = static_cast<unsigned long>(Offsets(pane()).positionOf(offset));
        const QPoint topLeft(static_cast<int>(send(pane(), Sci::SCI_POINTXFROMPOSITION, 0, static_cast<long>(position))),
                             static_cast<int>(send(pane(), Sci::SCI_POINTYFROMPOSITION, 0, static_cast<long>(position))));
        const long after = send(pane(), Sci::SCI_POSITIONAFTER, position);
        const int width = std::max(1, static_cast<int>(send(pane(), Sci::SCI_POINTXFROMPOSITION, 0, after)) - topLeft.x());
        const int height = static_cast<int>(send(pane(), Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(send(pane(), Sci::SCI_LINEFROMPOSITION, position))));
        return QRect(pane().viewport()->mapToGlobal(topLeft), QSize(width, height));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = pane().viewport()->mapFromGlobal(point);
        const long position = send(pane(), Sci::SCI_CHARPOSITIONFROMPOINTCLOSE, static_cast<unsigned long>(local.x()), local.y());
        const Offsets offsets(pane());
        if (position < offsets.start() || position > offsets.end())
            return -1;
        return static_cast<int>(offsets.offsetOf(position));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        const Offsets offsets(pane());
        pane().SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(offsets.positionOf(endIndex)),
                             offsets.positionOf(startIndex));
    }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        // One plain run: the pane has no styles.
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Editable text, as the user's own edits: refused while the pane is read-only.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (pane().isReadOnly())
            return;
        const Offsets offsets(pane());
        const QByteArray bytes = ListPane::withCrLfBreaks(ListPane::bytesOf(text));
        pane().SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(offsets.positionOf(startOffset)),
                             offsets.positionOf(endOffset));
        pane().SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    }

private:
    ListPane &pane() const { return *static_cast<ListPane *>(widget()); }

    QString unitText(const Offsets &offsets, std::pair<long, long> range, int *startOffset, int *endOffset) const
    {
        *startOffset = static_cast<int>(offsets.offsetOf(range.first));
        *endOffset = static_cast<int>(offsets.offsetOf(range.second));
        return textOfRange(pane(), range.first, range.second);
    }
};

// Sends the events a screen reader follows for one pane: each insertion and
// deletion the user makes, and each move of the caret or the selection. The
// editor reports an edit before it happens (the only report that does not
// make it count the characters from the start of the text): a deletion is
// told at once, with its text still there; an insertion once it is in, at the
// next report or repaint.
class PaneEvents : public QObject {
public:
    static constexpr char kName[] = "paneAccessibleEvents";

    explicit PaneEvents(ListPane &pane) : QObject(&pane), m_pane(pane)
    {
        setObjectName(QLatin1String(kName));
        connect(&pane, &QsciScintillaBase::SCN_MODIFIED, this, &PaneEvents::modified);
        connect(&pane, &QsciScintillaBase::SCN_UPDATEUI, this, &PaneEvents::updated);
    }

private:
    void modified(int position, int type, const char *, int length)
    {
        if (!s_active || (type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) == 0)
            return;
        reportInsertion(); // the one before is complete now
        const Offsets offsets(m_pane);
        DbcsLineIndex *dbcs = DbcsLineIndex::of(m_pane);
        if (type & Sci::SC_MOD_BEFOREINSERT) {
            if (dbcs)
                dbcs->beforeInsert(position);
            // The inserted text is not told before it is in.
            m_insertion = {position, length, static_cast<int>(offsets.offsetOf(position)), offsets.window().whole};
            return;
        }
        // Told of every deletion, whatever of it is heard.
        if (dbcs)
            dbcs->beforeDelete(position, length);
        if (offsets.window().whole) {
            QAccessibleTextRemoveEvent event(&m_pane, static_cast<int>(offsets.offsetOf(position)),
                                             editText(position, position + length, length));
            s_sink(&event);
            return;
        }
        // Of a window, only what it loses.
        const long from = offsets.clamped(position);
        const long to = offsets.clamped(position + length);
        if (from == to)
            return;
        QAccessibleTextRemoveEvent event(&m_pane, static_cast<int>(offsets.offsetOf(from)), editText(from, to, length));
        s_sink(&event);
    }

    void reportInsertion()
    {
        if (m_insertion.length == 0)
            return;
        const Insertion done = std::exchange(m_insertion, Insertion());
        const Offsets offsets(m_pane);
        if (done.whole && offsets.window().whole) {
            QAccessibleTextInsertEvent event(&m_pane, done.offset,
                                             editText(done.position, done.position + done.length, done.length));
            s_sink(&event);
            return;
        }
        // Into a window, only what it gains, where the window is now.
        const long from = offsets.clamped(done.position);
        const long to = offsets.clamped(done.position + done.length);
        if (from == to)
            return;
        QAccessibleTextInsertEvent event(&m_pane, static_cast<int>(offsets.offsetOf(from)), editText(from, to, done.length));
        s_sink(&event);
    }

    // The text of [from, to), part of an edit of `length` bytes.
    QString editText(long from, long to, long length) const
    {
        return length <= kLargestReportedEdit ? textOfRange(m_pane, from, to) : QString();
    }

    void updated(int what)
    {
        if (!s_active || (what & (Sci::SC_UPDATE_SELECTION | Sci::SC_UPDATE_CONTENT)) == 0)
            return;
        reportInsertion();
        const Offsets offsets(m_pane);
        const long caret = offsets.offsetOf(send(m_pane, Sci::SCI_GETCURRENTPOS));
        // A move of the window is a move too, though the offset be the same.
        if (caret != m_caret || offsets.start() != m_windowStart) {
            m_caret = caret;
            m_windowStart = offsets.start();
            QAccessibleTextCursorEvent event(&m_pane, static_cast<int>(caret));
            s_sink(&event);
        }
        const long from = send(m_pane, Sci::SCI_GETSELECTIONSTART);
        const long to = send(m_pane, Sci::SCI_GETSELECTIONEND);
        if (from != to) {
            QAccessibleTextSelectionEvent event(&m_pane, static_cast<int>(offsets.offsetOf(from)),
                                                static_cast<int>(offsets.offsetOf(to)));
            s_sink(&event);
        }
    }

    struct Insertion {
        long position = 0;
        long length = 0;
        int offset = 0;
        bool whole = true; // the pane showed all its text before it
    };

    ListPane &m_pane;
    long m_caret = -1;
    long m_windowStart = 0;
    Insertion m_insertion; // told once it is in
};

QAccessibleInterface *paneAccessible(const QString &, QObject *object)
{
    if (auto *pane = qobject_cast<ListPane *>(object))
        return new PaneAccessible(pane);
    return nullptr;
}

// Readies every pane once an assistive technology starts after the window.
class ReadyPanesOnActivation : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        s_active = active;
        if (!active) {
            // Told of no edit from now on, they would go out of date.
            for (QWidget *widget : QApplication::allWidgets())
                if (auto *pane = qobject_cast<ListPane *>(widget))
                    delete DbcsLineIndex::of(*pane);
            return;
        }
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *pane = qobject_cast<ListPane *>(widget))
                readyPaneForAssistiveTechnology(*pane);
    }
};

} // namespace

// Qt asks the factories for the pane's own class before its base classes, so
// this one answers for every pane, in place of the editor's own accessible,
// which counts the characters from the start of the text at every caret move
// and edit. Installed by the first pane, so that only a process that makes
// panes carries it. It also makes Qt follow a screen reader started later.
void installPaneAccessibleOnce()
{
    static const bool installed = [] {
        s_active = QAccessible::isActive();
        QAccessible::installFactory(paneAccessible);
        static ReadyPanesOnActivation observer;
        QAccessible::installActivationObserver(&observer);
        followAccessibilitySwitch();
        sendDescriptionsWithText();
        return true;
    }();
    (void)installed;
}

bool assistiveTechnologyActive()
{
    return s_active;
}

AccessibleEventSink setAccessibleEventSink(AccessibleEventSink sink)
{
    return std::exchange(s_sink, sink);
}

void readyPaneForAssistiveTechnology(ListPane &pane)
{
    if (!s_active)
        return;
    if (!countsUtf8(pane) && !DbcsLineIndex::of(pane))
        new DbcsLineIndex(pane, &pane);
    const Offsets allocated(pane); // the line index of the pane's document
    (void)allocated;
    // Only the reports made before an edit: the editor answers the others by
    // counting the characters from the start of the text.
    pane.SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
    if (!pane.findChild<QObject *>(QLatin1String(PaneEvents::kName), Qt::FindDirectChildrenOnly))
        new PaneEvents(pane);
}
