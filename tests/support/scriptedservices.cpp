/*
 * Plays the user's part in window tests: a request is first noted in a record, then answered from
 * the front of its queue, or by a fallback once that queue is empty. Errors and pending events are
 * noted too, then passed on to the base class. Answers must be queued before the code under test
 * asks for them, in the order it will ask.
 */
#include "support/scriptedservices.h"

#include "textfiles/errors.h"
#include "window/qtfiledialog.h"

#include <QGuiApplication>
#include <QLineEdit>

void PrintTo(AppServices::BoxKind kind, std::ostream *os)
{
    // With no default case, a value outside the enumerators falls out of the switch and prints as
    // its number.
    switch (kind) {
    case AppServices::BoxKind::Information:
        *os << "Information";
        return;
    case AppServices::BoxKind::Question:
        *os << "Question";
        return;
    case AppServices::BoxKind::Error:
        *os << "Error";
        return;
    }
    *os << "BoxKind " << static_cast<int>(kind);
}

void PrintTo(AppServices::BoxAnswer answer, std::ostream *os)
{
    switch (answer) {
    case AppServices::BoxAnswer::Ok:
        *os << "Ok";
        return;
    case AppServices::BoxAnswer::Yes:
        *os << "Yes";
        return;
    case AppServices::BoxAnswer::No:
        *os << "No";
        return;
    }
    *os << "BoxAnswer " << static_cast<int>(answer);
}

AppServices::BoxAnswer ScriptedServices::messageBox(const QString &text, const QString &caption, BoxKind kind)
{
    boxes.push_back({text, caption, kind, QGuiApplication::overrideCursor() != nullptr});
    if (boxAnswers.empty())
        return defaultAnswer(kind);
    // Copied before pop_front destroys the queued element.
    const BoxAnswer answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

void ScriptedServices::showError(const std::exception &e)
{
    errors.push_back(errorMessage(e));
    AppServices::showError(e);
}

bool ScriptedServices::execFileDialog(QFileDialog &dialog)
{
    // Noted before an answer touches the dialog, so the record shows it as the caller set it up.
    dialogs.push_back({dialog.acceptMode(), dialog.fileMode(), dialog.options(), dialog.nameFilters(),
                       dialog.defaultSuffix(), dialog.directory().absolutePath(),
                       QGuiApplication::overrideCursor() != nullptr});
    if (dialogAnswers.empty())
        return false;
    // A queued nullopt is used up as well: after {nullopt, "/a"} the first dialog is cancelled and
    // the second gets "/a".
    const std::optional<QString> answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (!answer)
        return false;
    // As if typed into the name field: selectFile would cut an absolute name
    // against the dialog's folder when the name's own folder does not exist.
    if (QLineEdit *edit = nameFieldOf(dialog))
        edit->setText(*answer);
    else
        dialog.selectFile(*answer);
    return true;
}

void ScriptedServices::processPendingEvents()
{
    // Counted before the hook runs, so onPendingEvents reads 1 during the first call.
    ++pendingEventCalls;
    AppServices::processPendingEvents();
    if (onPendingEvents)
        onPendingEvents();
}
