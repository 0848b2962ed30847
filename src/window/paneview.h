#pragma once
// Where a pane shows its text: the caret, the selection and the scrolling,
// noted before a change and shown again after it.

#include <cstddef>

class QsciScintillaBase;

struct PaneView {
    long anchor = 0;
    long caret = 0;
    long firstLine = 0;
    long xOffset = 0;
};

// Where `pane` shows its text now. Never fails.
PaneView currentView(const QsciScintillaBase &pane);
// Shows `view` in `pane` again, with no place beyond the first `size` bytes.
// Never fails.
void showView(QsciScintillaBase &pane, const PaneView &view, std::size_t size);
