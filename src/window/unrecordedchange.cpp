/*
 * The constructor saves the pane's read-only state and event mask before lifting both; the
 * destructor puts them back, so the object must outlive the change.
 */
#include "window/unrecordedchange.h"

#include <Qsci/qsciscintillabase.h>

UnrecordedChange::UnrecordedChange(QsciScintillaBase &pane)
    : m_pane(pane), m_readOnly(pane.SendScintilla(QsciScintillaBase::SCI_GETREADONLY) != 0),
      m_eventMask(pane.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK))
{
    if (m_readOnly)
        m_pane.SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 0);
    m_pane.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0);
    m_pane.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0);
}

UnrecordedChange::~UnrecordedChange()
{
    m_pane.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(m_eventMask));
    // Undo steps recorded before the change hold positions in the old text and no longer fit, so
    // the user's earlier history is dropped too.
    m_pane.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_pane.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1);
    if (m_readOnly)
        m_pane.SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1);
}
