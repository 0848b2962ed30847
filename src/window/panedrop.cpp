/*
 * Answers a drag only if at least one of its addresses gives a local path that is not empty.
 */
#include "window/panedrop.h"

#include <QUrl>

QStringList localFiles(const QMimeData *data)
{
    QStringList names;
    if (!data || !data->hasUrls())
        return names;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            names << url.toLocalFile();
    }
    return names;
}

bool answerFileDrag(QDropEvent *e, bool takes)
{
    if (localFiles(e->mimeData()).isEmpty())
        return false;
    // A drag that offers only a move is refused even when `takes` is true.
    if (takes && e->possibleActions().testFlag(Qt::CopyAction)) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
    return true;
}
