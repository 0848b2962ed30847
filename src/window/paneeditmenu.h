#pragma once
// A list pane's edit menu, in the texts of Qt's own text widgets, so that it
// follows Qt's loaded translation as the rest of Qt's texts do.

class QPoint;
class QsciScintilla;

// Shows the edit menu of `pane` at `globalPos` and runs the chosen command;
// only what the pane's state allows is enabled. Returns once the menu closed.
void execEditMenu(QsciScintilla &pane, const QPoint &globalPos);
