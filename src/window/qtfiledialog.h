#pragma once
// Parts of Qt's own (non-native) file dialog that Qt does not publish: this
// program reaches them by their private names, and this file is the only
// place that knows those names. They were read from the Qt version below; the
// test of this file fails, naming that version, as soon as a Qt release
// renames one.
//
// What breaks if they go:
// - the filter list and its handler: picking a file type in the save dialog
//   swaps the extension of a typed name for the entry's again, so that the
//   file is written under a name the user did not type ("name.doc" becomes
//   "name.txt"); the program says so on standard error;
// - the name field: scripted dialogs in the tests fall back to selectFile,
//   which cuts a name in a folder that does not exist yet;
// - the list of files: the tests of the real dialogs see no names;
// - the folder Qt keeps in its settings: the first dialog of a run opens in
//   the user's documents instead of the folder last shown.

#include <QString>

class QComboBox;
class QFileDialog;
class QLineEdit;
class QListView;

// The Qt version whose file dialog the names were read from.
inline constexpr char kQtFileDialogCheckedAgainst[] = "6.4.2";

// The dialog's file-name field, its list of file types and its list of files,
// or nullptr when Qt no longer has them. For a dialog with DontUseNativeDialog.
QLineEdit *nameFieldOf(const QFileDialog &dialog);
QComboBox *typeBoxOf(const QFileDialog &dialog);
QListView *fileListOf(const QFileDialog &dialog);

// Makes picking a file type leave a typed name as it is: Qt's own handler,
// which swaps the name's extension, is replaced by one that filters the same
// way and puts the typed name back. Returns false, changing nothing, when Qt's
// handler or the widgets are not where they were.
bool keepTypedNameWhenFilterChanges(QFileDialog &dialog);

// The folder Qt's file dialog last showed, which it writes into its own
// settings as a dialog closes and keeps between runs; empty when there is none.
QString folderQtFileDialogRemembers();
