#pragma once
// Import of a text file into a list pane and export of a pane to a text file,
// through the application's file dialogs and message boxes. The dialog of
// each run is created for it and gone before any message is shown.

class AppServices;
class LineList;
class QString;

// Asks for a file in an open dialog and hands the name to importNamedFile.
// Cancelling changes nothing. Throws what importNamedFile throws.
void ImportTextFile(LineList &pane, AppServices &services);

// Appends the lines of file `name` to `pane`, joined with CR LF: the bytes of
// one append of the whole text, made in slices with pending events handled in
// between and a progress box for a long import (see RunProgress). A name that
// is no regular file (missing, or a folder) shows "文件不存在，请重新选择！" and
// leaves the pane alone. Returns false when the user cancelled the import,
// which leaves the pane as it was. Throws EFOpenError when the file cannot be
// opened or read, std::bad_alloc when it does not fit in memory; the pane is
// then as it was, too.
bool importNamedFile(LineList &pane, const QString &name, AppServices &services);

// Asks for a name in a save dialog and writes the pane's whole text there:
// ".txt" added unless the name ends in "txt", a question before an existing
// file is replaced, missing folders created, and a message for success or
// failure. The text is written in slices with pending events handled in
// between, and a long export shows its progress. A failed write leaves an
// existing file as it was. Throws only what showing a message throws.
void ExportTextFile(LineList &pane, AppServices &services);
