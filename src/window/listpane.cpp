#include "window/listpane.h"

#include "window/appservices.h"
#include "window/aside.h"
#include "window/paneaccessible.h"
#include "window/panedrop.h"
#include "window/paneeditmenu.h"
#include "window/scintilladirect.h"

#include "core/codepage.h"
#include "platform/codepage.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace {

// A paste goes into its new document in pieces of this many UTF-16 units,
// each turned into the pane's bytes on its own, so that its progress can be
// told and no copy of the whole text is made on the way.
constexpr qsizetype kPastePieceUnits = 4 * 1024 * 1024;

// Where a piece of `text` that should end at `end` ends: never inside a
// surrogate pair, nor between a CR and the LF after it, which make one break.
qsizetype pieceEnd(QStringView text, qsizetype end)
{
    end = std::min(end, text.size());
    while (end > 0 && end < text.size() && (text[end - 1].isHighSurrogate() || text[end - 1] == u'\r'))
        ++end;
    return end;
}

// Room for `text` as the pane's bytes with CR LF breaks: exact in UTF-8, and
// two bytes a character in a double-byte code page, which is enough there.
std::size_t roomForPaste(QStringView text, bool utf8)
{
    std::size_t bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            bytes += !utf8 || c < 0x800 || QChar::isSurrogate(c) ? 2 : 3; // a pair's four bytes in two
        } else if (c == u'\r' || c == u'\n') {
            bytes += 2; // each break becomes a CR LF
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
        } else {
            bytes += 1;
        }
    }
    return bytes;
}

// The code page the panes show, found on first use; set by tests.
std::atomic<unsigned> g_codePage{0};

// The editor's conversions of a double-byte page: the system's own, under
// the page the key scan uses, not Qt's system codec, which follows the system
// locale where the user's formats may name another.
QString decodeForEditor(const char *bytes, int length, int page)
{
    return QString::fromStdU16String(
        platform::decodeCodePage(std::string_view(bytes, static_cast<std::size_t>(length)), static_cast<unsigned>(page)));
}

QByteArray encodeForEditor(const QString &text, int page)
{
    const std::string bytes = platform::encodeCodePage(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size())),
        static_cast<unsigned>(page));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

ListPane::ListPane(QWidget *parent) : QsciScintilla(parent)
{
    installPaneAccessibleOnce();
    static const bool converting = [] {
        QsciScintillaBase::setCodePageConversions(decodeForEditor, encodeForEditor);
        return true;
    }();
    (void)converting;
    configure();
}

ListPane::~ListPane() = default;

void ListPane::configure()
{
    // The editor answers its modification notices by counting the characters
    // up to the change, which would make typing into a long pane cost a walk
    // over the text before the caret: none are sent, but what the pane's
    // accessible object asks for while an assistive technology runs.
    SendScintilla(SCI_SETMODEVENTMASK, 0);
    useUnstyledDocument();
    setEolVisibility(false);
    setWrapMode(WrapNone);
    setMargins(0);
    // The panes show no annotations; while the editor shows them it walks
    // every line of a document it takes on, and every line a change adds, to
    // size their heights.
    setAnnotationDisplay(AnnotationHidden);
    setAutoIndent(false);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    // Every line on screen keeps its layout, not the caret's line alone: a
    // line of megabytes was laid out again at each paint that also drew the
    // empty line after it.
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
    // The horizontal range follows the longest line shown, not a fixed width.
    setScrollWidth(1);
    setScrollWidthTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setPaper(palette().color(QPalette::Base));
    setColor(palette().color(QPalette::Text));
}

void ListPane::useUnstyledDocument()
{
    // A pane needs no styling: a document without style bytes halves the cost
    // of a large append.
    adoptDocument(ScintillaDirect(*this).sendForPointer(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE));
}

void ListPane::adoptDocument(void *doc)
{
    // The document shown so far may hold a list of millions of lines, which
    // takes as long to free as it is large: it goes aside to be freed.
    void *const shown = ScintillaDirect(*this).sendForPointer(SCI_GETDOCPOINTER);
    SendScintilla(SCI_ADDREFDOCUMENT, 0, shown);
    SendScintilla(SCI_SETDOCPOINTER, 0, doc);
    SendScintilla(SCI_RELEASEDOCUMENT, 0, doc); // the pane now holds the only reference
    m_disposer.dispose(shown);
    applyDocumentSettings();
    applyReadOnly(); // kept by the document, not the view
    readyPaneForAssistiveTechnology(*this);
}

void ListPane::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyReadOnly();
}

void ListPane::applyReadOnly()
{
    QsciScintilla::setReadOnly(m_readOnly || textHeld());
}

unsigned ListPane::codePage()
{
    // Scintilla knows these double-byte pages; any other is shown as UTF-8.
    unsigned page = g_codePage.load(std::memory_order_relaxed);
    if (page == 0) {
        const CodePage system{platform::ansiCodePage()};
        page = system.isDoubleByte() ? system.number : static_cast<unsigned>(SC_CP_UTF8);
        g_codePage.store(page, std::memory_order_relaxed);
    }
    return page;
}

void ListPane::setCodePage(unsigned page)
{
    g_codePage.store(CodePage{page}.isDoubleByte() ? page : static_cast<unsigned>(SC_CP_UTF8));
}

QByteArray ListPane::bytesOf(QStringView text)
{
    if (codePage() == SC_CP_UTF8)
        return text.toUtf8();
    return encodeForEditor(text.toString(), static_cast<int>(codePage()));
}

void ListPane::applyDocumentSettings()
{
    // Each document keeps these itself, so a new one needs them again.
    // Bytes go in and out unconverted. In UTF-8, invalid bytes show as blobs.
    if (codePage() == SC_CP_UTF8)
        setUtf8(true);
    else
        SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(codePage()));
    setEolMode(EolWindows);
    setTabIndents(false);
    setBackspaceUnindents(false);
    ScintillaDirect(*this).send(SCI_SETLENGTHLIMIT, m_maxBytes);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

void ListPane::setMaxBytes(std::size_t bytes)
{
    m_maxBytes = bytes;
    ScintillaDirect(*this).send(SCI_SETLENGTHLIMIT, m_maxBytes);
}

bool ListPane::event(QEvent *e)
{
    const bool handled = QsciScintilla::event(e);
    tellRefusedText();
    return handled;
}

bool ListPane::viewportEvent(QEvent *e)
{
    const bool handled = QsciScintilla::viewportEvent(e);
    tellRefusedText();
    return handled;
}

void ListPane::tellRefusedText()
{
    if (SendScintilla(SCI_GETSTATUS) == SC_STATUS_WARN_LENGTHLIMIT) {
        SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
        emit textRefused();
    }
}

void ListPane::setReserveInBackground(std::function<void()> whileWaiting, std::function<std::size_t()> fromBytes)
{
    m_whileWaiting = std::move(whileWaiting);
    m_backgroundFrom = std::move(fromBytes);
}

struct ListPane::LentText {
    ListPane &pane;
    explicit LentText(ListPane &p) : pane(p) { setLent(true); }
    ~LentText() { setLent(false); }
    LentText(const LentText &) = delete;
    LentText &operator=(const LentText &) = delete;
    void setLent(bool lent) const
    {
        pane.m_textLent = lent;
        pane.applyReadOnly();
    }
};

DocumentMaker &ListPane::documentMaker()
{
    if (!m_documentMaker)
        m_documentMaker = std::make_unique<DocumentMaker>();
    return *m_documentMaker;
}

Loader ListPane::makeLoaderInBackground(std::size_t capacity, std::string_view text)
{
    // Scintilla builds a document away from any view through its loader: the
    // loader is the document itself, made at the asked size, which takes no
    // view's state and so may be made, and given text, on another thread. The
    // worker returns the loader it made as its owner, so that a failure on
    // either thread meanwhile releases it with its buffer. The pane's text is
    // held still while the worker copies it.
    DocumentMaker &maker = documentMaker();
    const LentText lent(*this);
    Loader loader = runAside([&maker, capacity] { return maker.make(capacity); }, m_whileWaiting);
    if (!loader)
        throw std::bad_alloc();
    readyNewDocument(loader);
    if (!runAside([&loader, text] { return loader.add(text); }, m_whileWaiting))
        throw std::bad_alloc();
    return loader;
}

void ListPane::readyNewDocument(const Loader &loader)
{
    documentMaker().ready(loader, codePage());
}

void ListPane::adoptBuilt(Loader loader, const std::function<void()> &whileWaiting)
{
    // What an assistive technology would otherwise have built on this thread
    // as it first reads the pane.
    if (assistiveTechnologyActive())
        documentMaker().indexCharacters(loader, whileWaiting);
    adoptDocument(loader.intoDocument());
}

UnrecordedChange ListPane::commandChange()
{
    refuseWhileHeld();
    return UnrecordedChange(*this);
}

void ListPane::refuseWhileHeld() const
{
    if (textHeld())
        qFatal("ListPane: a command changed the text while another thread reads it");
}

void ListPane::clear()
{
    // Emptying a document in place frees its text and remakes its line table
    // on this thread, in time that grows with the text; an empty document
    // takes its place instead, as when the pane was made, with nothing to
    // undo.
    refuseWhileHeld();
    useUnstyledDocument();
    // The editor only ever widens its horizontal range to the longest line it
    // has painted; an empty pane starts narrow again and widens as before.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
}

void ListPane::reserve(std::size_t bytes)
{
    // An append that fills another buffer grows that one as it goes.
    if (m_loading)
        return;
    // A little slack: handing out the text as one piece needs a spare byte, and
    // a buffer filled to the last byte would be copied whole to find it.
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    // Never more than the pane may hold: a larger append is refused anyway.
    const std::size_t capacity = std::min(length + std::min(bytes, m_maxBytes), m_maxBytes) + 4096;
    // A new document that holds the pane's text is only the same pane if
    // nothing can be undone or redone in the old one.
    if (m_whileWaiting && m_backgroundFrom && capacity >= m_backgroundFrom() && !isUndoAvailable() &&
        !isRedoAvailable()) {
        Loader loader = makeLoaderInBackground(capacity, textView());
        if (m_appending) {
            m_loading = std::move(loader);
            applyReadOnly();
            return;
        }
        const PaneView view = currentView(*this);
        adoptBuilt(std::move(loader), m_whileWaiting);
        showView(*this, view, length);
        return;
    }
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(capacity));
    throwIfOutOfMemory();
}

std::string ListPane::tail() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    std::string last;
    for (long pos = std::max(0L, length - 2); pos < length; ++pos)
        last += static_cast<char>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(pos)));
    return last;
}

long ListPane::lines() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    const long count = SendScintilla(SCI_GETLINECOUNT);
    const long lastLine = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(count - 1));
    return lastLine == length ? count - 1 : count;
}

std::string_view ListPane::textView() const
{
    const auto *data = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    const long length = SendScintilla(SCI_GETLENGTH);
    if (!data || length <= 0)
        return {};
    return {data, static_cast<std::size_t>(length)};
}

void ListPane::appendRaw(std::string_view first, std::string_view second)
{
    if (m_loading) {
        Loader &loader = m_loading;
        const bool added =
            runAside([&loader, first, second] { return loader.add(first) && loader.add(second); }, m_whileWaiting);
        if (!added)
            throw std::bad_alloc();
        return;
    }
    {
        const UnrecordedChange change = commandChange();
        for (std::string_view part : {first, second}) {
            if (part.empty())
                continue;
            SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(part.size()), part.data());
            throwIfOutOfMemory();
        }
    }
    // An append made in pieces shows its end once, when it ends: a caret and
    // a scroll bar moving at every piece would each be a screen reader's
    // event, hundreds in a run.
    if (!m_appending)
        showEnd();
}

void ListPane::showEnd()
{
    // Moves the caret to the end, drops the selection and scrolls to the caret.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(SendScintilla(SCI_GETLENGTH)));
}

void ListPane::throwIfOutOfMemory()
{
    if (SendScintilla(SCI_GETSTATUS) == SC_STATUS_BADALLOC) {
        SendScintilla(SCI_SETSTATUS, static_cast<unsigned long>(SC_STATUS_OK));
        throw std::bad_alloc();
    }
}

QByteArray ListPane::withCrLfBreaks(const QByteArray &text)
{
    // Copies the runs between breaks whole, found with memchr, into room for
    // the worst case (every byte a lone break): a paste may be a hundred
    // megabytes, and appending it a line at a time took a third of its time.
    QByteArray out;
    out.resize(text.size() * 2);
    char *o = out.data();
    const char *p = text.constData();
    const char *const end = p + text.size();
    const char *lf = nullptr; // the first LF at or after p (or the end), once looked for
    while (p < end) {
        if (!lf || lf < p) {
            lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!lf)
                lf = end;
        }
        const auto *cr = static_cast<const char *>(std::memchr(p, '\r', static_cast<std::size_t>(lf - p)));
        const char *const brk = cr ? cr : lf;
        std::memcpy(o, p, static_cast<std::size_t>(brk - p));
        o += brk - p;
        if (brk == end)
            break;
        *o++ = '\r';
        *o++ = '\n';
        p = brk + ((*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
    }
    out.resize(o - out.constData());
    return out;
}

void ListPane::setLargePaste(std::function<void(const QString &)> paste, std::function<std::size_t()> fromBytes)
{
    m_largePaste = std::move(paste);
    m_largePasteFrom = std::move(fromBytes);
}

bool ListPane::pasteLarge(const QMimeData *data)
{
    // A rectangular text pastes as a block, and a paste over a column or over
    // several selections goes into each of them: only the editor does those.
    // pasteAside replaces one stream selection, or inserts at the caret.
    const bool oneStream = SendScintilla(SCI_GETSELECTIONS) == 1 && !SendScintilla(SCI_SELECTIONISRECTANGLE);
    const bool candidate = m_largePaste && m_largePasteFrom && !isReadOnly() && oneStream && data && data->hasText() &&
                           !data->hasFormat(QStringLiteral("MSDEVColumnSelect")) &&
                           !data->hasFormat(QStringLiteral("text/x-qscintilla-rectangular"));
    if (!candidate)
        return false;
    // Handing the text over may take a while when another program owns it,
    // and its size is known only then: the wait cursor shows meanwhile.
    // Converting it to the pane's bytes is left to pasteAside.
    const QString text = [data] {
        const BusyCursor busy;
        return data->text();
    }();
    if (static_cast<std::size_t>(text.size()) < m_largePasteFrom())
        return false;
    m_largePaste(text);
    return true;
}

void ListPane::paste()
{
    if (!pasteLarge(QApplication::clipboard()->mimeData()))
        QsciScintilla::paste();
}

void ListPane::mousePressEvent(QMouseEvent *e)
{
    // The middle button pastes the primary selection where it is pressed, the
    // way X programs do: a large one as any large paste.
    QClipboard *clipboard = QApplication::clipboard();
    if (e->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        setFocus(Qt::MouseFocusReason);
        const long at = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(e->position().x()),
                                      static_cast<long>(e->position().y()));
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
        if (pasteLarge(clipboard->mimeData(QClipboard::Selection)))
            return;
    }
    QsciScintilla::mousePressEvent(e);
}

void ListPane::pasteAside(const QString &text, const std::function<void(std::uint64_t, std::uint64_t)> &pace)
{
    const std::string_view before = textView();
    const auto from = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONSTART));
    const auto to = static_cast<std::size_t>(SendScintilla(SCI_GETSELECTIONEND));
    const auto total = static_cast<std::uint64_t>(text.size());
    const std::size_t room = roomForPaste(text, codePage() == SC_CP_UTF8);
    // Exact in UTF-8; in a double-byte code page an upper bound, so that a
    // paste that would just fit there may be refused.
    if (room > m_maxBytes || before.size() - (to - from) > m_maxBytes - room)
        throw ListFull(m_maxBytes);
    std::atomic<std::uint64_t> done{0};
    std::size_t pasted = 0;
    DocumentMaker &maker = documentMaker();
    const LentText lent(*this);
    // The same bytes as the editor's paste: the text in the pane's code page,
    // breaks made CR LF.
    Loader loader = runAside(
        [&] { return maker.make(from + room + (before.size() - to) + 4096); },
        [&] { pace(0, total); });
    if (!loader)
        throw std::bad_alloc();
    readyNewDocument(loader);
    const bool filled = runAside(
        [&] {
            if (!loader.add(before.substr(0, from)))
                return false;
            for (qsizetype at = 0; at < text.size();) {
                const qsizetype end = pieceEnd(text, at + kPastePieceUnits);
                const QByteArray bytes = withCrLfBreaks(bytesOf(QStringView(text).sliced(at, end - at)));
                if (!loader.add(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
                    return false;
                pasted += static_cast<std::size_t>(bytes.size());
                at = end;
                done = static_cast<std::uint64_t>(at);
            }
            return loader.add(before.substr(to));
        },
        [&] { pace(done.load(), total); });
    if (!filled)
        throw std::bad_alloc();
    adoptBuilt(std::move(loader), [&] { pace(total, total); });
    // Where the editor's paste leaves the caret: after the text, in view.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(from + pasted));
}

bool ListPane::focusNextPrevChild(bool next)
{
    // Scintilla keeps Tab for itself; a pane hands it back to the focus chain.
    return QWidget::focusNextPrevChild(next);
}

void ListPane::keyPressEvent(QKeyEvent *e)
{
    // Tab with Ctrl or Alt reaches here; it must not insert a tab either.
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    // Ctrl+V and Shift+Insert take the same way as the edit menu's paste.
    if (e->matches(QKeySequence::Paste) && !isReadOnly()) {
        paste();
        return;
    }
    QsciScintilla::keyPressEvent(e);
}

namespace {

// Text handed out by the pane (a copy, a drag, a primary selection under a
// megabyte), made a string only once something reads it: a copy of 100 MB
// that nothing pastes never becomes one. A larger primary selection is read
// from the pane itself when it is asked for (the editor's selection.patch).
class PaneText : public QMimeData {
public:
    explicit PaneText(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        if (mimeType != QLatin1String("text/plain"))
            return QVariant();
        if (!m_bytes.isNull()) {
            m_text = QString::fromUtf8(m_bytes);
            m_bytes = QByteArray();
        }
        return m_text;
    }

private:
    mutable QByteArray m_bytes;
    mutable QString m_text;
};

} // namespace

QMimeData *ListPane::toMimeData(const QByteArray &text, bool rectangular) const
{
    if (rectangular || codePage() != SC_CP_UTF8)
        return QsciScintilla::toMimeData(text, rectangular);
    return new PaneText(text);
}

QByteArray ListPane::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    return withCrLfBreaks(QsciScintilla::fromMimeData(source, rectangular));
}

void ListPane::contextMenuEvent(QContextMenuEvent *e)
{
    execEditMenu(*this, e->globalPos());
}

bool ListPane::takesFiles() const
{
    return m_takesDroppedFiles && !isReadOnly();
}

void ListPane::dragEnterEvent(QDragEnterEvent *e)
{
    if (!answerFileDrag(e, takesFiles()))
        passAsText(e, [this](QDragEnterEvent *event) { QsciScintilla::dragEnterEvent(event); });
}

void ListPane::dragMoveEvent(QDragMoveEvent *e)
{
    if (!answerFileDrag(e, takesFiles()))
        passAsText(e, [this](QDragMoveEvent *event) { QsciScintilla::dragMoveEvent(event); });
}

void ListPane::dropEvent(QDropEvent *e)
{
    // A large text from another program goes in as a large paste, at the
    // point of the drop, once the drop has ended; a drag within the pane
    // stays the editor's move.
    const QMimeData *data = e->mimeData();
    const bool textFromElsewhere = e->source() != this && data && !data->hasUrls() && data->hasText() &&
                                   m_largePasteFrom && !isReadOnly();
    // Another program hands its text over once, here.
    const QString text = textFromElsewhere ? data->text() : QString();
    if (textFromElsewhere && static_cast<std::size_t>(text.size()) >= m_largePasteFrom()) {
        const long at = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(e->position().x()),
                                      static_cast<long>(e->position().y()));
        e->setDropAction(Qt::CopyAction);
        e->accept();
        auto dropped = std::make_shared<QMimeData>();
        dropped->setText(text);
        QMetaObject::invokeMethod(
            this,
            [this, at, dropped] {
                if (isReadOnly())
                    return;
                SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
                pasteLarge(dropped.get());
            },
            Qt::QueuedConnection);
        return;
    }
    const QStringList files = localFiles(e->mimeData());
    if (!answerFileDrag(e, takesFiles()))
        passAsText(e, [this](QDropEvent *event) { QsciScintilla::dropEvent(event); });
    if (!files.isEmpty() && e->isAccepted())
        emit filesDropped(files);
}

void ListPane::appendBegins()
{
    m_viewBeforeAppend = currentView(*this);
    m_appending = true;
}

void ListPane::appendEnds()
{
    m_appending = false;
    if (m_loading)
        adoptBuilt(std::move(m_loading), m_whileWaiting);
    showEnd(); // as after any append
}

void ListPane::truncate(std::size_t size)
{
    m_appending = false;
    if (m_loading) {
        // The pieces never reached the pane.
        m_loading = Loader();
        applyReadOnly();
        return;
    }
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    if (size >= length)
        return;
    {
        const UnrecordedChange change = commandChange();
        SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(size), static_cast<long>(length - size));
    }
    // Everything up to `size` is as it was, so the noted places still hold.
    showView(*this, m_viewBeforeAppend, size);
}
