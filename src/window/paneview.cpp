/*
 * Carries a pane's selection and scrolling over a change of its text, through Scintilla messages.
 */
#include "window/paneview.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

PaneView currentView(const QsciScintillaBase &pane)
{
    using Sci = QsciScintillaBase;
    return {pane.SendScintilla(Sci::SCI_GETANCHOR), pane.SendScintilla(Sci::SCI_GETCURRENTPOS),
            pane.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE), pane.SendScintilla(Sci::SCI_GETXOFFSET)};
}

void showView(QsciScintillaBase &pane, const PaneView &view, std::size_t size)
{
    using Sci = QsciScintillaBase;
    const long last = static_cast<long>(size);
    // With `size` 10, anchor 4 and caret 25 become 4 and 10.
    pane.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(std::min(view.anchor, last)),
                       std::min(view.caret, last));
    // SCI_SETSEL scrolls the caret into view, so the scrolling is set after it.
    pane.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(view.firstLine));
    pane.SendScintilla(Sci::SCI_SETXOFFSET, static_cast<unsigned long>(view.xOffset));
}
