#pragma once
// Large lists live in a few big buffers. With transparent huge pages the system
// fills them in a fraction of the time. glibc takes this setting only from the
// environment at start, so a program calls this first thing in main: it starts
// the program again, once, with the setting added. Nothing else changes: the
// same process id, arguments, open files and signal dispositions.

// Returns only when the restart was not needed or could not be made.
void restartWithHugePages(char **argv);
