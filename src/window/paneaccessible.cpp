#include "window/paneaccessible.h"

#include "window/listpane.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The widget's own accessibility object turns every caret move and every edit
// into a count of the characters from the start of the text, which makes a pane
// of a million lines stall for most of a second at each repaint after a change.
// Without an assistive technology running nobody asks for those counts, so the
// pane then gets a plain accessible; with one running, the full one.
QAccessibleInterface *plainPaneAccessible(const QString &, QObject *object)
{
    if (QAccessible::isActive())
        return nullptr;
    if (auto *pane = qobject_cast<ListPane *>(object))
        return new QAccessibleWidget(pane, QAccessible::EditableText);
    return nullptr;
}

} // namespace

// Qt asks the factories for the pane's own class before its base classes, and
// the editor's factory answers only for its base class, so this one decides for
// every pane whenever it was installed. Installed by the first pane, so that
// only a process that makes panes carries it.
void installPlainPaneAccessibleOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(plainPaneAccessible);
        return true;
    }();
    (void)installed;
}
