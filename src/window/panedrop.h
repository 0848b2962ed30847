#pragma once
// What a list pane does with a drag. A drag that carries local files is a file
// drop: taken as a copy, so that the source never removes a file dropped
// here, or refused, and it never inserts text. Any other drag is editing, and
// a drag with web addresses, such as a link from a browser, is text like any
// other.

#include <QDropEvent>
#include <QMimeData>
#include <QStringList>

// The local files that `data` names, in its order; other addresses are left out.
QStringList localFiles(const QMimeData *data);

// Answers a drag that carries local files, taking it as a copy when `takes`
// and the drag allows a copy, refusing it otherwise, and returns true; returns
// false for any other drag, which is left to the editor.
bool answerFileDrag(QDropEvent *e, bool takes);

// Hands the drag event `e` to the editor's `handle` as text: Scintilla itself
// takes a drag that carries addresses for a list of documents and inserts
// nothing, so the editor sees a copy without them, and `e` gets its answer.
template <typename Event, typename Handler>
void passAsText(Event *e, Handler handle)
{
    const QMimeData *data = e->mimeData();
    if (!data || !data->hasUrls()) {
        handle(e);
        return;
    }
    QMimeData text; // a bare address gives its own text
    text.setText(data->text());
    Event copy(e->position().toPoint(), e->possibleActions(), &text, e->buttons(), e->modifiers());
    handle(&copy);
    e->setDropAction(copy.dropAction());
    e->setAccepted(copy.isAccepted());
}
