/*
 * Asks the editor once for Scintilla's direct function and its instance pointer, then sends each
 * message by calling that function.
 */
#include "window/scintilladirect.h"

#include <Qsci/qsciscintillabase.h>

ScintillaDirect::ScintillaDirect(const QsciScintillaBase &editor)
    : m_function(reinterpret_cast<Function>(editor.SendScintillaPtrResult(QsciScintillaBase::SCI_GETDIRECTFUNCTION))),
      m_editor(reinterpret_cast<std::intptr_t>(editor.SendScintillaPtrResult(QsciScintillaBase::SCI_GETDIRECTPOINTER)))
{
}

std::intptr_t ScintillaDirect::send(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    // The function is not tied to one editor: the pointer passed first selects it.
    return m_function(m_editor, message, wParam, lParam);
}

void *ScintillaDirect::sendForPointer(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    return reinterpret_cast<void *>(send(message, wParam, lParam));
}
