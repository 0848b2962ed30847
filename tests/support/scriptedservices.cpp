#include "support/scriptedservices.h"

#include "textfiles/errors.h"

#include <QGuiApplication>
#include <QLineEdit>

int ScriptedServices::messageBox(const QString &text, const QString &caption, int flags)
{
    boxes.push_back({text, caption, flags, QGuiApplication::overrideCursor() != nullptr});
    if (!boxAnswers.empty()) {
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    return (flags & 0x0F) == 0x04 ? Yes : Ok;
}

void ScriptedServices::showError(const std::exception &e)
{
    errors.push_back(errorMessage(e));
    AppServices::showError(e);
}

bool ScriptedServices::execFileDialog(QFileDialog &dialog)
{
    dialogs.push_back({dialog.acceptMode(), dialog.fileMode(), dialog.options(), dialog.nameFilters(),
                       dialog.defaultSuffix(), QGuiApplication::overrideCursor() != nullptr});
    if (dialogAnswers.empty())
        return false;
    const std::optional<QString> answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (!answer)
        return false;
    // As if typed into the name field: selectFile would cut an absolute name
    // against the dialog's folder when the name's own folder does not exist.
    if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(*answer);
    else
        dialog.selectFile(*answer);
    return true;
}

void ScriptedServices::processPendingEvents()
{
    ++pendingEventCalls;
    AppServices::processPendingEvents();
    if (onPendingEvents)
        onPendingEvents();
}
