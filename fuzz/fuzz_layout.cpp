// The panes' layout of long lines, a piece at a time and filled in as it is
// read, against the editor's layout of each line whole (which it does when it
// shows line ends). The input makes a text of 1 KiB up to 256 KiB by
// repeating a fragment, with a second one every so often (ASCII, Chinese,
// combining marks, tabs, control characters, bytes that are not text:
// whatever the fuzzer brings), in UTF-8 or in code page 936, then edits it; after each edit, positions are read in
// an order the input picks, and clicks are made on them. Every x must be where
// the whole layout puts it, and every click must find its character again.

#include "check.h"
#include "window/listpane.h"

#include <QApplication>

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Reads bytes of the input one at a time, then zeros.
class Input {
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    unsigned byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    unsigned number(unsigned bytes)
    {
        unsigned n = 0;
        for (unsigned i = 0; i < bytes; ++i)
            n = n << 8 | byte();
        return n;
    }
    // The next `n` bytes, fewer at the input's end.
    std::string take(std::size_t n)
    {
        n = std::min(n, m_size - m_at);
        std::string s(reinterpret_cast<const char *>(m_data + m_at), n);
        m_at += n;
        return s;
    }
    std::size_t left() const { return m_size - m_at; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

ListPane *thePane()
{
    static ListPane *pane = [] {
        auto *p = new ListPane;
        p->resize(400, 200);
        p->show();
        return p;
    }();
    return pane;
}

long send(unsigned message, unsigned long w = 0, long l = 0)
{
    return thePane()->SendScintilla(message, w, l);
}

std::string describe(const char *what, long position, long got, long expected)
{
    return std::string(what) + " at " + std::to_string(position) + ": " + std::to_string(got) + " against " +
           std::to_string(expected);
}

// Whether the editor's whole-line layout can stand as the reference for a
// text: it cuts a run of over 300 bytes into segments of at most 100, after a
// space or before another ASCII character below 'A' where there is one, and
// anywhere between characters where there is none, which may cut a cluster
// (a letter from its combining marks) and so measure it wider than it is.
// The pieces are cut before ASCII, which no cluster goes on into.
bool wholeLayoutCutsNoCluster(std::string_view text)
{
    std::size_t sinceBelowA = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        sinceBelowA = c < 'A' ? 0 : sinceBelowA + 1;
        if (sinceBelowA >= 90)
            return false;
        // A space followed by a combining mark is one cluster, cut after the space.
        if ((c == ' ' || c == '\t') && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return false;
    }
    return true;
}

// Reads x at positions spread over the text, starting where `from` says and
// wrapping round, as a view would fill pieces in any order; clicks then find
// each character again. With line ends shown the editor lays each line out
// whole: every x must agree with it.
void checkAgainstWholeLayout(Input &in)
{
    const long length = send(Sci::SCI_GETLENGTH);
    if (length == 0)
        return;
    const long step = std::max(1L, length / 97);
    const long from = static_cast<long>(in.number(3)) % length;
    std::vector<long> at;
    for (long i = 0, p = from; i <= length / step; ++i, p = (p + step) % length) {
        // A character's start, as every reader asks for.
        at.push_back(send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(
                                                       send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(p)))));
    }
    at.push_back(length);
    std::vector<long> inPieces;
    for (long p : at)
        inPieces.push_back(send(Sci::SCI_POINTXFROMPOSITION, 0, p));

    // A click on the middle of a character at least 3 pixels wide finds it.
    // Not on a double-byte lead byte whose second byte is a control
    // character: the editor steps over both as one character but draws the
    // second as a box of its own, and a click on that box goes past both.
    const std::string_view text = thePane()->textView();
    for (std::size_t i = 0; i < at.size(); ++i) {
        const long p = at[i];
        const long next = send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(p));
        if (next == p || send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(p)) !=
                             send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(next)))
            continue;
        if (next - p == 2 && static_cast<unsigned char>(text[p + 1]) < 0x20)
            continue;
        const long x = inPieces[i];
        const long nextX = send(Sci::SCI_POINTXFROMPOSITION, 0, next);
        if (nextX - x < 3)
            continue;
        const long y = send(Sci::SCI_POINTYFROMPOSITION, 0, p);
        const long hit = send(Sci::SCI_CHARPOSITIONFROMPOINT, static_cast<unsigned long>(x + (nextX - x) / 2), y + 2);
        if (hit != p)
            fuzzcheck::fail("a click on a character", describe("click", p, hit, p), "the character clicked");
    }

    if (!wholeLayoutCutsNoCluster(text))
        return;
    // A tab stands at the next tab stop after the x where it starts, which
    // both layouts sum in floats: far along a line the two sums may differ by
    // a rounding step, enough to move a tab that starts next to a stop by a
    // whole tab's width. Positions after a tab beyond x 16384 are left out.
    long cutoff = static_cast<long>(text.size());
    for (std::size_t tab = text.find('\t'); tab != std::string_view::npos; tab = text.find('\t', tab + 1)) {
        if (send(Sci::SCI_POINTXFROMPOSITION, 0, static_cast<long>(tab)) > 16384) {
            cutoff = static_cast<long>(tab);
            break;
        }
    }
    send(Sci::SCI_SETVIEWEOL, 1);
    for (std::size_t i = 0; i < at.size(); ++i) {
        if (at[i] > cutoff)
            continue;
        const long whole = send(Sci::SCI_POINTXFROMPOSITION, 0, at[i]);
        // Both layouts add widths up in floats, grouped differently: a
        // million pixels along a line the sums part by a rounding step of
        // 1/16 px a few dozen times (2 px were seen at x 1,818,450). A pixel,
        // and 2 more for each million, is still far below what a piece
        // measured wrong moves the rest of the line by.
        const long allowed = 1 + std::abs(whole) / (1L << 19);
        if (std::abs(whole - inPieces[i]) > allowed)
            fuzzcheck::fail("x of a position laid out in pieces", describe("x", at[i], inPieces[i], whole),
                            "the x of the whole line's layout");
    }
    send(Sci::SCI_SETVIEWEOL, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer ends the process with exit(), and Qt must not
    // be taken down under the pane it still shows.
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    thePane();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input in(data, size);
    ListPane &pane = *thePane();
    pane.clear();
    send(Sci::SCI_SETCODEPAGE, in.byte() % 2 ? 936UL : static_cast<unsigned long>(Sci::SC_CP_UTF8));
    // 1 KiB to 256 KiB: long lines are laid out in pieces from 64 KiB, of
    // 4 KiB each.
    const std::size_t length = std::size_t{1024} << (in.byte() % 9);
    const unsigned edits = in.byte() % 6;
    std::string fragment = in.take(1 + in.byte() % 64);
    if (fragment.empty())
        fragment = "x";
    // The second fragment comes after every `every`th repetition of the
    // first (never for 0): a list of plain addresses with a title now and
    // then has pieces of plain ASCII and pieces of other text.
    const std::string second = in.take(in.byte() % 32);
    const unsigned every = in.byte();
    std::string text;
    text.reserve(length + fragment.size() + second.size() + 32);
    for (unsigned i = 0; text.size() < length; ++i) {
        text += fragment;
        if (every && i % every == every - 1)
            text += second;
        // Runs of plain ASCII between, of lengths the input cannot line up
        // with a piece's end on purpose, each after a space.
        text += ' ';
        text.append(1 + i % 7 * 13 % 29, static_cast<char>('a' + i % 26));
    }
    pane.append(text);
    pane.repaint();
    checkAgainstWholeLayout(in);

    for (unsigned e = 0; e < edits && in.left() > 0; ++e) {
        const long total = send(Sci::SCI_GETLENGTH);
        const long at = total ? static_cast<long>(in.number(3)) % (total + 1) : 0;
        const unsigned what = in.byte();
        if (what % 2) {
            const std::string inserted = in.take(1 + what / 2 % 16);
            pane.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at), inserted.c_str());
        } else {
            send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(at), std::min<long>(total - at, 1 + what % 200));
        }
        pane.repaint();
        checkAgainstWholeLayout(in);
    }
    return 0;
}
