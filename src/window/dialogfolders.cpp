/*
 * Keeps one last-used folder per dialog mode, written by used() and read by startFolder(), which
 * checks the disk on every call.
 */
#include "window/dialogfolders.h"

#include "window/qtfiledialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DialogFolders::startFolder(QFileDialog::AcceptMode mode) const
{
    const bool open = mode == QFileDialog::AcceptOpen;
    const QString candidates[] = {
        open ? m_open : m_save,
        open ? m_save : m_open,
        folderQtFileDialogRemembers(),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
    };
    // A remembered folder deleted since is skipped, not forgotten.
    for (const QString &folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QDir::homePath();
}

// For "/a/b.txt" this stores "/a"; the file need not exist yet.
void DialogFolders::used(QFileDialog::AcceptMode mode, const QString &name)
{
    (mode == QFileDialog::AcceptOpen ? m_open : m_save) = QFileInfo(name).absolutePath();
}
