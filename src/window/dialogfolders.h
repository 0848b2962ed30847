#pragma once
// Where the file dialogs open. Given no folder, the system's own dialogs open
// where this program last used them, else in the user's documents; Qt's
// dialog would open in the current folder instead, which for a program
// started from the Start menu is its own, unwritable, install folder.

#include <QFileDialog>
#include <QString>

class DialogFolders {
public:
    // The folder a dialog of `mode` opens in, the first of these that is a
    // folder now: where a dialog of that mode was last used in this run, where
    // the other one was, the folder Qt's file dialog last showed (Qt keeps it
    // between runs), the user's documents, the home folder.
    QString startFolder(QFileDialog::AcceptMode mode) const;

    // Notes that a dialog of `mode` chose `name`, a full path: its folder is
    // where that dialog opens next.
    void used(QFileDialog::AcceptMode mode, const QString &name);

private:
    QString m_open;
    QString m_save;
};
