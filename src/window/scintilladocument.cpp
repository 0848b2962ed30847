#include "window/scintilladocument.h"

#include "window/aside.h"

#include <Qsci/qsciscintillabase.h>

#include <system_error>
#include <utility>

Loader::Loader(Loader &&other) noexcept : m_loader(std::exchange(other.m_loader, nullptr)) {}

Loader &Loader::operator=(Loader &&other) noexcept
{
    if (this != &other) {
        if (m_loader)
            m_loader->Release();
        m_loader = std::exchange(other.m_loader, nullptr);
    }
    return *this;
}

Loader::~Loader()
{
    if (m_loader)
        m_loader->Release();
}

bool Loader::add(std::string_view text)
{
    if (text.empty())
        return true;
    reachAsideStep(AsideStep::AddData);
    return m_loader->AddData(text.data(), static_cast<std::ptrdiff_t>(text.size())) == QsciScintillaBase::SC_STATUS_OK;
}

void *Loader::intoDocument()
{
    // The document takes over the loader's reference.
    return std::exchange(m_loader, nullptr)->ConvertToDocument();
}

void *Loader::document() const
{
    // Scintilla's loader is its document: this only names it.
    return m_loader->ConvertToDocument();
}

DocumentMaker::DocumentMaker() : m_editor(std::make_unique<QsciScintillaBase>()), m_direct(*m_editor)
{
    // Shown annotations would have the editor size them line by line for each
    // document it shows.
    m_editor->SendScintilla(QsciScintillaBase::SCI_ANNOTATIONSETVISIBLE, QsciScintillaBase::ANNOTATION_HIDDEN);
}

DocumentMaker::~DocumentMaker() = default;

Loader DocumentMaker::make(std::size_t capacity)
{
    // A failed loader leaves its failure in the editor's status, which would
    // otherwise stay set for the next one.
    m_direct.send(QsciScintillaBase::SCI_SETSTATUS, QsciScintillaBase::SC_STATUS_OK);
    reachAsideStep(AsideStep::CreateLoader);
    return Loader(static_cast<ILoader *>(m_direct.sendForPointer(QsciScintillaBase::SCI_CREATELOADER, capacity,
                                                                 QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
}

namespace {

// Shows a loader's document in the maker's editor while it lives. The editor
// watches the document it shows, and would hear every addition on the
// loader's thread: it lets go of it before any comes.
class Shown {
public:
    Shown(QsciScintillaBase &editor, const Loader &loader) : m_editor(editor)
    {
        m_editor.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0, loader.document());
    }
    ~Shown() { m_editor.SendScintilla(QsciScintillaBase::SCI_SETDOCPOINTER, 0, static_cast<void *>(nullptr)); }
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;

private:
    QsciScintillaBase &m_editor;
};

} // namespace

void DocumentMaker::ready(const Loader &loader, unsigned codePage)
{
    const Shown shown(*m_editor, loader);
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, static_cast<unsigned long>(codePage));
}

void DocumentMaker::indexCharacters(const Loader &loader, const std::function<void()> &whileWaiting)
{
    using Sci = QsciScintillaBase;
    const Shown shown(*m_editor, loader);
    runAside([direct = m_direct] { direct.send(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF32); },
             whileWaiting);
}

DocumentDisposer::DocumentDisposer(const QsciScintillaBase &editor) : m_direct(editor) {}

DocumentDisposer::~DocumentDisposer()
{
    if (m_thread.joinable())
        m_thread.join();
}

void DocumentDisposer::dispose(void *document)
{
    if (m_thread.joinable())
        m_thread.join();
    const auto release = [direct = m_direct, document] {
        direct.send(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0, reinterpret_cast<std::intptr_t>(document));
    };
    try {
        m_thread = std::thread(release);
    } catch (const std::system_error &) {
        release();
    }
}
