#pragma once
// Scintilla's direct function for one editor, with pointer-sized arguments and
// result. QScintilla's SendScintilla returns a long, which has 32 bits on
// 64-bit Windows: a pointer that came back through it would lose its upper
// half, so every message whose result is a pointer goes through here.

#include <cstdint>

class QsciScintillaBase;

class ScintillaDirect {
public:
    // Reaches `editor`, which must outlive this object.
    explicit ScintillaDirect(const QsciScintillaBase &editor);

    // Sends `message` with Scintilla's own argument types. Never throws.
    std::intptr_t send(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    // The same, for a message whose result is a pointer (a document, a loader).
    void *sendForPointer(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;

private:
    using Function = std::intptr_t (*)(std::intptr_t, unsigned int, std::uintptr_t, std::intptr_t);

    Function m_function;
    std::intptr_t m_editor;
};
