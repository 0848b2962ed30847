#pragma once
// What assistive technologies see of a list pane: its text, the caret, the
// selection and the text around an offset by character, word and line, and
// editing, with the events a screen reader follows. Offsets count Unicode
// characters (code points), as AT-SPI does; a byte that is not valid UTF-8 is
// one character and reads as U+FFFD. In a pane of a double-byte code page they
// count that page's characters, as the editor steps through them. They are
// worked out through a line index, Scintilla's for UTF-8 and the pane's own
// for a double-byte page, from the start of the line, never of the text, so
// that a pane of millions of lines answers at once.
// A pane of more than a megabyte shows only a window of its text, the lines
// around the caret, as a screen reader asks for the whole text after each key;
// its description then says which lines they are.

class ListPane;

// Gives every list pane its accessible object, and readies the panes whenever
// an assistive technology starts. Installs once per process. Never fails.
void installPaneAccessibleOnce();

class QAccessibleEvent;

// Whether an assistive technology is active: set as Qt reports one starting
// and ending (QAccessible::setActive), from whether one was at install.
bool assistiveTechnologyActive();

// Where the panes' events go: QAccessible::updateAccessibility, unless tests
// catch them. Returns the sink it replaces.
using AccessibleEventSink = void (*)(QAccessibleEvent *event);
AccessibleEventSink setAccessibleEventSink(AccessibleEventSink sink);

// Readies `pane` for an active assistive technology: the line index of its
// document, and its edits reported as events. Does nothing while none is
// active. Called when the pane takes a new document.
void readyPaneForAssistiveTechnology(ListPane &pane);
