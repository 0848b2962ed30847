#pragma once
// What assistive technologies see of a list pane.

// Gives every list pane a plain accessible object while no assistive
// technology runs, and the editor's full one while one does. Called by each
// pane; installs once per process. Never fails.
void installPlainPaneAccessibleOnce();
