#pragma once
// Scintilla documents built away from any view, on another thread: Scintilla's
// loader interface, which QScintilla uses but does not install, and what owns
// and makes its loaders. This file is the only place that knows that interface;
// it takes it from ILoader.h of the Scintilla we build (cmake/qscintilla), so
// that a pane can never call another version's methods.

#include "window/scintilladirect.h"

#include <ILoader.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

class QsciScintillaBase;

// The owner of one loader, and so of its buffer, from the moment it is made:
// released when the owner goes, on any path, unless it became a document.
class Loader {
public:
    Loader() = default;
    explicit Loader(ILoader *loader) : m_loader(loader) {}
    Loader(Loader &&other) noexcept;
    Loader &operator=(Loader &&other) noexcept;
    ~Loader();
    Loader(const Loader &) = delete;
    Loader &operator=(const Loader &) = delete;

    explicit operator bool() const { return m_loader != nullptr; }
    // Adds `text` at the end; false when the buffer could not grow (the loader
    // keeps what it had). Never throws.
    bool add(std::string_view text);
    // The built document, whose one reference the caller now holds; this owner
    // is empty afterwards. Needs a loader.
    void *intoDocument();
    // The document being built, still owned here. Needs a loader.
    void *document() const;

private:
    ILoader *m_loader = nullptr;
};

// Makes loaders, which Scintilla hands out only through an editor. The editor
// is a hidden widget of its own, made and destroyed on the window's thread and
// shown nowhere, so no event reaches it. Who runs what:
// - `make` runs on a worker while the window's thread waits for it (runAside),
//   through Scintilla's direct function, never as a Qt widget: SCI_SETSTATUS
//   writes the editor's error status, which nothing else reads, and
//   SCI_CREATELOADER touches nothing but the new document (loader.patch in
//   cmake/qscintilla takes out its one write to the editor);
// - `ready` runs on the window's thread alone;
// - `indexCharacters` shows the document on the window's thread, then one
//   message on a worker touches that document alone while the window's thread
//   handles events, none of which reach this editor.
// One call at a time; the loader's `add` may then run on any one thread.
class DocumentMaker {
public:
    DocumentMaker();
    ~DocumentMaker();
    DocumentMaker(const DocumentMaker &) = delete;
    DocumentMaker &operator=(const DocumentMaker &) = delete;

    // An empty loader for an unstyled document with room for `capacity`
    // bytes; empty when the memory could not be had. Never throws.
    Loader make(std::size_t capacity);

    // Gives the loader's document, while it is still empty, the code page a
    // pane would otherwise give it on taking it over: a change of code page
    // makes Scintilla find every line again, in time that grows with the
    // text. On the window's thread only, as it shows the document in the
    // maker's editor for a moment.
    void ready(const Loader &loader, unsigned codePage);

    // Builds the line character index (UTF-32) that an assistive technology
    // reads offsets through, for the loader's finished document, on another
    // thread while the window's thread calls `whileWaiting`: a pass over the
    // whole text, seconds at ten million lines. The maker's editor shows the
    // document meanwhile (at once: it shows every line once), and the other
    // thread reaches it only through Scintilla's direct function, for the one
    // message that touches nothing but that document. Throws what
    // `whileWaiting` throws, once the other thread is done.
    void indexCharacters(const Loader &loader, const std::function<void()> &whileWaiting);

private:
    std::unique_ptr<QsciScintillaBase> m_editor;
    ScintillaDirect m_direct;
};

// Frees the documents an editor no longer shows, on a thread of its own: a
// document that held millions of lines takes tens of milliseconds to free,
// in time that grows with its text. That thread sends SCI_RELEASEDOCUMENT
// through Scintilla's direct function of the editor, while the window's thread
// goes on using the editor: the message reads nothing of the editor but
// whether it records a macro (it never does here) and changes nothing but the
// document, whose last reference it drops and which no editor watches any
// more. One document at a time: the next waits for the one before, and so
// does the destructor.
class DocumentDisposer {
public:
    // Frees through `editor`, which must outlive this object.
    explicit DocumentDisposer(const QsciScintillaBase &editor);
    ~DocumentDisposer();
    DocumentDisposer(const DocumentDisposer &) = delete;
    DocumentDisposer &operator=(const DocumentDisposer &) = delete;

    // Takes over one reference to `document` and drops it away from the
    // caller's thread (on it, when no thread can be had). Never throws.
    void dispose(void *document);

private:
    ScintillaDirect m_direct;
    std::thread m_thread;
};
