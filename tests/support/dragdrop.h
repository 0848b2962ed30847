#pragma once
// Drags in tests: the events the window system sends to a pane's viewport
// while something is dragged over it and let go.

#include <QApplication>
#include <QWidget>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>

struct DragOutcome {
    bool entered = false; // the target accepted the drag when it came in
    bool moved = false; // ... and as it moved over the target
    bool dropped = false; // the target accepted the drop
    Qt::DropAction action = Qt::IgnoreAction; // what the source is told to do
};

// Drag data naming `names` (paths or full addresses) as URLs, and `text`
// as plain text when it is not empty.
inline std::unique_ptr<QMimeData> dragData(const QStringList &names, const QString &text = QString())
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &name : names)
        urls << (name.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(name) : QUrl(name));
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

// Drags `data` into `target`, moves it there and, when the target accepted
// it (or `forceDrop` is set), drops it at `at`.
inline DragOutcome dragAndDrop(QWidget *target, const QMimeData &data,
                               Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
                               QPoint at = QPoint(5, 5), bool forceDrop = false)
{
    DragOutcome outcome;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    outcome.entered = enter.isAccepted();
    if (!outcome.entered && !forceDrop)
        return outcome;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    outcome.moved = move.isAccepted();
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    outcome.dropped = drop.isAccepted();
    outcome.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return outcome;
}
