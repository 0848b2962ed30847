#include "window/paneeditmenu.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMimeData>
#include <QKeySequence>
#include <QMenu>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

namespace {

// Paste offers itself only with text to paste, as Qt's own edit fields do;
// the editor's own check asks only whether the pane takes edits.
bool clipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Qt's text widgets translate their menu in this context; the texts below are
// its source texts.
constexpr char kQtTextContext[] = "QWidgetTextControl";

// A menu text from Qt's own text widgets, with the key that the pane binds to
// the command.
QString editText(const QsciScintilla &pane, const char *source, QsciCommand::Command command)
{
    QString text = QCoreApplication::translate(kQtTextContext, source);
    const QsciCommand *bound = pane.standardCommands()->find(command);
    if (bound && bound->key() != 0)
        text += QLatin1Char('\t') + QKeySequence(bound->key()).toString(QKeySequence::NativeText);
    return text;
}

} // namespace

void execEditMenu(QsciScintilla &pane, const QPoint &globalPos)
{
    using Sci = QsciScintillaBase;
    const bool editable = !pane.isReadOnly();
    const bool selected = pane.hasSelectedText();
    QMenu menu(&pane);
    auto add = [&](const QString &text, auto slot, bool enabled) {
        menu.addAction(text, &pane, slot)->setEnabled(enabled);
    };
    add(editText(pane, "&Undo", QsciCommand::Undo), &QsciScintilla::undo, editable && pane.isUndoAvailable());
    add(editText(pane, "&Redo", QsciCommand::Redo), &QsciScintilla::redo, editable && pane.isRedoAvailable());
    menu.addSeparator();
    add(editText(pane, "Cu&t", QsciCommand::SelectionCut), &QsciScintilla::cut, editable && selected);
    add(editText(pane, "&Copy", QsciCommand::SelectionCopy), &QsciScintilla::copy, selected);
    add(editText(pane, "&Paste", QsciCommand::Paste), &QsciScintilla::paste,
        editable && pane.SendScintilla(Sci::SCI_CANPASTE) != 0 && clipboardHasText());
    add(QCoreApplication::translate(kQtTextContext, "Delete"), &QsciScintilla::removeSelectedText,
        editable && selected);
    menu.addSeparator();
    add(editText(pane, "Select All", QsciCommand::SelectAll), [&pane] { pane.selectAll(true); },
        pane.SendScintilla(Sci::SCI_GETLENGTH) > 0);
    menu.exec(globalPos);
}
