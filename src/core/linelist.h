#pragma once
// The line list: a text in which CR LF separates lines, and the five operations
// every command uses on it. The rules live here once; the byte-string list below
// and the window's pane both build on them.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace linerules {

// Number of lines of `text`: the pieces between CR LF pairs, where an empty last
// piece is no line. The empty text has 0 lines. Never fails.
std::size_t lineCount(std::string_view text);

// Number of CR LF pairs in `text`. Never fails.
std::size_t crLfCount(std::string_view text);

// The line count of `text` that holds `breaks` CR LF pairs: one more than the
// breaks, unless the last piece is empty. Never fails.
std::size_t lineCountFromBreaks(std::string_view text, std::size_t breaks);

// Where the line that starts at `start` (inside the text) stops, and where the
// next one starts: just past the CR LF that ends it, or text.size() for both
// when no CR LF follows.
struct LineBounds {
    std::size_t end;
    std::size_t next;
};
LineBounds nextLine(std::string_view text, std::size_t start);

// Calls sink(line) for every line of `text`, in order, each without its break.
template <typename Sink>
void forEachLine(std::string_view text, Sink &&sink)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const LineBounds line = nextLine(text, pos);
        sink(text.substr(pos, line.end - pos));
        pos = line.next;
    }
}

// True when the last piece of `text` is empty: the text is empty or ends with
// CR LF. Such a text has as many lines as CR LF pairs, and append(s) adds s
// then CR LF to it; any other text has one line more, and append(s) adds
// CR LF then s. Never fails.
bool lastPieceEmpty(std::string_view text);

inline bool endsWithCrLf(std::string_view text)
{
    return text.size() >= 2 && text[text.size() - 2] == '\r' && text[text.size() - 1] == '\n';
}

} // namespace linerules

// An addition that would take a line list past the most bytes it holds; the
// list is left as it was. Its message says so to the user.
class ListFull : public std::length_error {
public:
    explicit ListFull(std::size_t maxBytes);
};

// A line list. Subclasses supply the text and the raw additions; the line rules
// are applied here so that every list behaves alike. No operation fails except
// through exhausted memory, or ListFull where the list has a limit.
class LineList {
public:
    virtual ~LineList() = default;

    std::size_t lineCount() const { return linerules::lineCount(textView()); }
    // Adds `s` as the new last line(s); CR LF inside s makes further lines.
    // Throws ListFull, the list unchanged, when it would pass maxBytes().
    void append(std::string_view s);
    virtual void clear() = 0;
    std::string wholeText() const { return std::string(textView()); }

    // The last two bytes of the text (fewer when it is shorter), which is all
    // that append needs to know; a list may answer without exposing the text.
    virtual std::string tail() const;

    // A hint that `bytes` more bytes will be appended soon; never required.
    virtual void reserve(std::size_t bytes) { (void)bytes; }

    // The whole text without a copy; valid until the list next changes.
    virtual std::string_view textView() const = 0;

    // The most bytes the list holds: a window's pane has a limit.
    virtual std::size_t maxBytes() const { return std::numeric_limits<std::size_t>::max(); }
    // Throws ListFull when `more` bytes would take the list past maxBytes().
    void checkRoom(std::size_t more) const;

protected:
    friend class PiecewiseAppend;
    friend class AppendsShownAtEnd;

    // Adds `first` then `second` at the end of the text, unexamined.
    virtual void appendRaw(std::string_view first, std::string_view second) = 0;
    // A piecewise append begins, and ends with all its pieces: a list that
    // shows its text may note how it shows it, or gather the pieces elsewhere
    // and show them at the end.
    virtual void appendBegins() {}
    virtual void appendEnds() {}
    // Cuts the text back to its first `size` bytes (at most its size), where
    // the last piecewise append began, and shows it as it was then. Never fails.
    virtual void truncate(std::size_t size) = 0;
};

// Appends made one after another, shown as one: a list that shows its text
// shows their end once, when this ends, whatever ends it; nothing is undone.
// Reserve before, not while it lasts, so that no list gathers them elsewhere.
class AppendsShownAtEnd {
public:
    explicit AppendsShownAtEnd(LineList &list) : m_list(list) { m_list.appendBegins(); }
    ~AppendsShownAtEnd() { m_list.appendEnds(); }
    AppendsShownAtEnd(const AppendsShownAtEnd &) = delete;
    AppendsShownAtEnd &operator=(const AppendsShownAtEnd &) = delete;

private:
    LineList &m_list;
};

// One append(s) made in pieces, for a text too large to hand over at once.
// append(s) puts one CR LF after s, or before it when the list does not end
// with a line break; so the caller hands over the lines of s, in order, each
// with its CR LF on that side, and the list ends with the bytes of append(s).
// Until finish, rollback gives the list back as it was; an append left
// without finish or rollback, by an error too, is rolled back as it goes.
class PiecewiseAppend {
public:
    explicit PiecewiseAppend(LineList &list);
    ~PiecewiseAppend();
    PiecewiseAppend(const PiecewiseAppend &) = delete;
    PiecewiseAppend &operator=(const PiecewiseAppend &) = delete;

    // True when each line's CR LF goes after it, false when before it.
    bool breakAfter() const { return m_breakAfter; }
    // Adds the next lines with their breaks. Throws std::bad_alloc, or
    // ListFull when they and the break that finish may add would take the list
    // past its limit; rollback still works.
    void add(std::string_view lines);
    // Ends the append: an s without lines still adds its one CR LF. Throws
    // std::bad_alloc; the append is then still open.
    void finish();
    // Removes everything this append added. Never fails.
    void rollback();

private:
    LineList &m_list;
    std::size_t m_start;
    std::size_t m_addedBytes = 0; // a list may gather the pieces elsewhere until finish
    bool m_breakAfter;
    bool m_added = false;
    bool m_open = true;
};

// A line list held in a byte string: used by the core, the tests and the
// command line.
class StringLineList : public LineList {
public:
    StringLineList() = default;
    explicit StringLineList(std::string text) : m_text(std::move(text)) {}

    void clear() override { m_text.clear(); }
    void reserve(std::size_t bytes) override { m_text.reserve(m_text.size() + bytes); }
    std::string_view textView() const override { return m_text; }

protected:
    void appendRaw(std::string_view first, std::string_view second) override;
    void truncate(std::size_t size) override { m_text.resize(std::min(size, m_text.size())); }

private:
    std::string m_text;
};
