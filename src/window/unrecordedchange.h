#pragma once
// How the program changes a pane's text, as opposed to the user.

class QsciScintillaBase;

// Lets the pane change its text while it is read-only for the user, and keeps
// the change out of the undo history: an undo step holding a whole import or
// a cleared pane would cost as much memory as the text itself. Modification
// notices are held back meanwhile: the widget answers each one by counting the
// characters up to the change, so that every chunk appended to a long pane
// would cost a walk over the whole text.
class UnrecordedChange {
public:
    explicit UnrecordedChange(QsciScintillaBase &pane);
    ~UnrecordedChange();
    UnrecordedChange(const UnrecordedChange &) = delete;
    UnrecordedChange &operator=(const UnrecordedChange &) = delete;

private:
    QsciScintillaBase &m_pane;
    bool m_readOnly;
    long m_eventMask;
};
