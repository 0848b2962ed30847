/*
 * Finds widgets inside Qt's file dialog by object name, null when absent, and uses two of them to
 * replace the dialog's reaction to a picked file type.
 */
#include "window/qtfiledialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QUrl>
#include <QtGlobal>

QLineEdit *nameFieldOf(const QFileDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

QComboBox *typeBoxOf(const QFileDialog &dialog)
{
    return dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
}

QListView *fileListOf(const QFileDialog &dialog)
{
    return dialog.findChild<QListView *>(QStringLiteral("listView"));
}

bool keepTypedNameWhenFilterChanges(QFileDialog &dialog)
{
    QComboBox *combo = typeBoxOf(dialog);
    QLineEdit *edit = nameFieldOf(dialog);
    // Tested last, so Qt's handler goes only once both widgets are found; disconnect returns false
    // when no such connection exists.
    if (!combo || !edit || !QObject::disconnect(combo, SIGNAL(activated(int)), &dialog, SLOT(_q_useNameFilter(int)))) {
        qWarning("Qt's file dialog has changed since Qt %s (this is Qt %s): choosing a file type will change "
                 "the typed name",
                 kQtFileDialogCheckedAgainst, qVersion());
        return false;
    }
    QObject::connect(combo, &QComboBox::activated, &dialog, [&dialog, edit](int index) {
        // Read first, because selectNameFilter may itself change the extension in the field.
        const QString typed = edit->text();
        dialog.selectNameFilter(dialog.nameFilters().value(index));
        edit->setText(typed);
    });
    return true;
}

QString folderQtFileDialogRemembers()
{
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    // A missing entry or a non-file URL gives an empty path.
    return QUrl(settings.value(QStringLiteral("FileDialog/lastVisited")).toString()).toLocalFile();
}
