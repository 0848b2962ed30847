#pragma once
// List panes as the window tests need them: filled with address lines and
// scrolled, and where their view is.

#include "window/listpane.h"

#include <string>
#include <vector>

// `count` address lines, each ending in CR LF.
inline std::string addressLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "https://item.example/item.htm?id=" + std::to_string(i) + "\r\n";
    return lines;
}

// Where the pane's view is: the anchor, the caret, the first line shown and
// the horizontal offset.
inline std::vector<long> viewOf(const ListPane &pane)
{
    using Sci = QsciScintillaBase;
    return {pane.SendScintilla(Sci::SCI_GETANCHOR), pane.SendScintilla(Sci::SCI_GETCURRENTPOS),
            pane.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE), pane.SendScintilla(Sci::SCI_GETXOFFSET)};
}

// The view fillAndScroll leaves: a selection from 700 back to 640, line 120
// at the top, 40 pixels to the right.
inline const std::vector<long> kScrolledView{700, 640, 120, 40};

// Appends 300 address lines to `pane`, which is shown and small enough to
// scroll, and moves its view to kScrolledView.
inline void fillAndScroll(ListPane &pane)
{
    using Sci = QsciScintillaBase;
    pane.append(addressLines(300));
    pane.SendScintilla(Sci::SCI_SETSEL, 700, 640L);
    pane.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 120);
    pane.SendScintilla(Sci::SCI_SETXOFFSET, 40);
}

// True when the caret is at the end, nothing is selected and the caret's line
// is in view: where an append leaves a pane.
inline bool showsTheEnd(const ListPane &pane)
{
    using Sci = QsciScintillaBase;
    const long end = pane.SendScintilla(Sci::SCI_GETLENGTH);
    const long caretLine = pane.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    const long first = pane.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const std::vector<long> view = viewOf(pane);
    return view[0] == end && view[1] == end && caretLine >= first &&
           caretLine <= first + pane.SendScintilla(Sci::SCI_LINESONSCREEN);
}
