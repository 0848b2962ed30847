#pragma once
// A list pane: a plain multi-line memo over a Scintilla byte buffer that is also
// a line list. The line rules come from LineList; this class only supplies the
// text and the raw additions, so the window and the core count lines alike.
// Beside it: scintilladocument (buffers made on another thread), panedrop
// (drags), paneeditmenu (the edit menu), paneaccessible (what assistive
// technologies see), paneview (caret, selection and scrolling) and
// unrecordedchange (how commands change the text).

#include "core/linelist.h"
#include "window/paneview.h"
#include "window/scintilladocument.h"
#include "window/unrecordedchange.h"

#include <QStringList>
#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <functional>
#include <memory>

class ListPane : public QsciScintilla, public LineList {
    Q_OBJECT

public:
    explicit ListPane(QWidget *parent = nullptr);
    ~ListPane() override;

    // The line-list append, not Scintilla's, which would record an undo step.
    using LineList::append;

    // Read-only for the user. The pane is read-only too while its text is held
    // (see textHeld), and becomes what was asked once that ends.
    void setReadOnly(bool readOnly) override;
    // True while the pane's text must stay as it is: work on another thread
    // reads it, or an append gathers its pieces in a new buffer that will
    // replace it. Meanwhile the pane refuses the user's edits, and a command
    // that would change the text is a fault of its caller and stops the
    // program, since the other thread would read freed memory.
    bool textHeld() const { return m_textLent || m_loading; }

    // Empties the pane. Never fails.
    void clear() override;
    // Grows the buffer once for `bytes` more, instead of step by step. See
    // setReserveInBackground for large buffers.
    void reserve(std::size_t bytes) override;
    // A buffer of at least fromBytes() is made on another thread, since the
    // system hands out large memory slowly (a quarter of a second for 100 MB
    // here), and the pane's text is copied into it there; whileWaiting runs
    // every few milliseconds until it is ready. The pane then shows the new
    // buffer as it showed the old one; during a piecewise append, the pieces
    // go into it on that thread too, and the pane shows it once they are all
    // in. Without this, below the size, or with edits to undo or redo, which a
    // new buffer would lose, the buffer grows in place.
    void setReserveInBackground(std::function<void()> whileWaiting, std::function<std::size_t()> fromBytes);
    // Read without gathering the text into one piece, which may move it.
    std::string tail() const override;
    // A little under 2 GiB: the editor's line starts are 32-bit. Every way text
    // goes in is refused, the pane unchanged, when it would pass this: the
    // line-list appends and a large paste with ListFull, the editor's own
    // insertions (typing, its paste and drop, duplicating) with textRefused.
    static constexpr std::size_t kMaxBytes = 0x7FFFFC00;
    std::size_t maxBytes() const override { return m_maxBytes; }
    // A lower limit, for tests.
    void setMaxBytes(std::size_t bytes);
    // The pane's bytes, unchanged; valid until the pane next changes.
    std::string_view textView() const override;
    // The number of lines, as the editor's line table has them, without
    // reading the text: an empty last piece after a line break is no line.
    long lines() const;

    // Every lone CR and lone LF in `text` made a CR LF; CR LF pairs stay.
    static QByteArray withCrLfBreaks(const QByteArray &text);

    // The code page the panes show their bytes in and turn typed or pasted
    // text into: the system's where it is a double-byte one (GBK on a
    // Chinese Windows), UTF-8 everywhere else. Scintilla's numbering.
    static unsigned codePage();
    // Shows panes made from now on in the double-byte code page `page`, or in
    // UTF-8 for any other: for tests, which try a double-byte pane anywhere.
    static void setCodePage(unsigned page);
    // `text` as the pane's bytes, in codePage(). Safe on any thread.
    static QByteArray bytesOf(QStringView text);

    // A paste of at least fromBytes() characters from the clipboard is not inserted
    // here but handed to `paste`, which runs it as a long command through
    // pasteAside; smaller pastes are the editor's own, undo included.
    void setLargePaste(std::function<void(const QString &text)> paste, std::function<std::size_t()> fromBytes);
    // Puts `text` in place of the selection, or at the caret, with its line
    // breaks made CR LF, as a paste does, but builds the new text on another
    // thread while `pace(done, total)` runs every few milliseconds with how
    // many of the text's bytes are in. Leaves the caret after the text and
    // nothing to undo. Throws std::bad_alloc, the pane unchanged, when memory
    // runs out. The caller keeps the pane read-only meanwhile.
    void pasteAside(const QString &text, const std::function<void(std::uint64_t, std::uint64_t)> &pace);
    // Pastes the clipboard: a large text through setLargePaste's command, any
    // other through the editor. The middle button's paste of the selection
    // and a large text dropped from another program take the same way.
    void paste() override;

    // Whether files dragged onto the pane are taken (and announced by
    // filesDropped) or refused. Either way a file drag never inserts text, and
    // a read-only pane refuses it.
    void setTakesDroppedFiles(bool takes) { m_takesDroppedFiles = takes; }

signals:
    // Local files were dropped onto the pane, in the order the drop lists them.
    void filesDropped(const QStringList &names);
    // The editor refused to insert text, since the pane would pass maxBytes();
    // sent once the user's action that tried it is over.
    void textRefused();

protected:
    // Every action of the user reaches the editor through these two; after
    // each, a refused insertion is told.
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;

    // Adds the bytes at the end without an undo step, puts the caret after
    // them, scrolls to it and drops the selection. Throws std::bad_alloc when
    // the buffer cannot grow; what was added until then stays.
    void appendRaw(std::string_view first, std::string_view second) override;

    // Tab and Shift+Tab move the focus; they never insert or unindent.
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    // Pasted and dropped line breaks become CR LF.
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;
    // Copied, dragged and selected text, made a string only once it is read.
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;
    // The edit menu, in Qt's own translated texts.
    void contextMenuEvent(QContextMenuEvent *e) override;
    // A drag that carries local files is a file drop; any other drag is editing.
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void configure();
    void useUnstyledDocument();
    Loader makeLoaderInBackground(std::size_t capacity, std::string_view text);
    // Readies a new, still empty document for this pane before text goes in.
    void readyNewDocument(const Loader &loader);
    // Shows the document `loader` built, with what it needs made first away
    // from this thread while `whileWaiting` is called.
    void adoptBuilt(Loader loader, const std::function<void()> &whileWaiting);
    // Makes the document read-only while the text is held or the user asked so.
    void applyReadOnly();
    // The guard for a command's change of the text.
    UnrecordedChange commandChange();
    // The one place that stops the program when a command would change the
    // text while it is held.
    void refuseWhileHeld() const;
    // The caret at the end, no selection, the end in view: where an append leaves the pane.
    void showEnd();
    void adoptDocument(void *doc);
    void applyDocumentSettings();
    void throwIfOutOfMemory();
    // Sends textRefused when the editor refused an insertion since last asked.
    void tellRefusedText();
    // Whether a file drag is taken now.
    bool takesFiles() const;
    // Hands `data`'s text to setLargePaste's command when it is large and
    // the selection is one the command replaces as the editor would; false
    // when it is left to the editor.
    bool pasteLarge(const QMimeData *data);

    bool m_takesDroppedFiles = false;
    std::size_t m_maxBytes = kMaxBytes;
    bool m_readOnly = false; // as the user asked
    bool m_textLent = false; // work on another thread reads the text
    std::function<void()> m_whileWaiting;
    std::function<std::size_t()> m_backgroundFrom;
    std::function<void(const QString &)> m_largePaste;
    std::function<std::size_t()> m_largePasteFrom;
    std::unique_ptr<DocumentMaker> m_documentMaker; // made on first use
    DocumentMaker &documentMaker();
    // Frees the documents the pane no longer shows; it waits for its thread
    // when the pane goes, before the editor it reaches.
    DocumentDisposer m_disposer{*this};
    // Holds the text still while work on another thread reads it.
    struct LentText;

    // Where the caret, the selection and the scrolling were when a piecewise
    // append began, so that a take-back puts them back.
    PaneView m_viewBeforeAppend;
    // Between appendBegins and its end: a large buffer reserved meanwhile is
    // filled on another thread, and the pane shows it only once the append
    // has all its pieces; a take-back drops it, and the pane never changed.
    bool m_appending = false;
    Loader m_loading;

protected:
    void appendBegins() override;
    void appendEnds() override;
    // Deletes the bytes from `size` on without an undo step, and puts the
    // caret, the selection and the scrolling back as the append found them.
    void truncate(std::size_t size) override;
};
