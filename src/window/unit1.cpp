#include "window/unit1.h"

#include "core/extraction.h"
#include "platform/codepage.h"
#include "window/appservices.h"
#include "window/importexport.h"
#include "window/listpane.h"
#include "window/runprogress.h"
#include "window/startup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <initializer_list>
#include <iterator>
#include <optional>

TForm1 *Form1 = nullptr;

namespace {

// The window's font family: "宋体" where it is installed, else a Song-style CJK
// font, else a plain CJK font, else Qt's default.
QString cjkFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *name : {"宋体", "SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC"}) {
            const QString candidate = QString::fromUtf8(name);
            if (installed.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        return QString();
    }();
    return family;
}

QFont cjkFont(int pixelHeight)
{
    QFont font;
    if (!cjkFamily().isEmpty())
        font.setFamily(cjkFamily());
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    return font;
}

constexpr int kWindowFontPixels = 16;
constexpr int kPaneFontPixels = 12;
constexpr int kSideColumnWidth = 315;
constexpr int kButtonBarHeight = 41;

// Return and Enter press the focused button, as Space does, which is what
// users of the original window are used to; Qt's buttons take Enter only as
// a dialog's default button. A held key presses once.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!enter || !button)
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

// The window is a frame to assistive technologies, as a main window is; a
// plain widget would be a filler.
QAccessibleInterface *windowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// What a screen reader says of each button beside its caption: the captions
// repeat ("导入", "清空"), so each says which list it acts on.
struct ButtonDescription {
    const char *name;
    const char *description;
};
const ButtonDescription kButtonDescriptions[] = {
    {"Button1", "从最新下载的宝贝地址中提取上次下载中没有的，放入新的宝贝地址"},
    {"Button2", "导入最新下载的宝贝地址"},
    {"Button3", "导出新的宝贝地址"},
    {"Button4", "清空最新下载的宝贝地址"},
    {"Button5", "清空新的宝贝地址"},
    {"Button6", "导入上次下载的宝贝地址"},
    {"Button7", "清空上次下载的宝贝地址"},
};

// A pane is named by its column's label, which is also its buddy, so that the
// label stands in a labelled-by relation to it; its scroll bars are named too.
void nameByLabel(ListPane *pane, QLabel *label)
{
    label->setBuddy(pane);
    pane->setAccessibleName(label->text());
    pane->horizontalScrollBar()->setAccessibleName(QStringLiteral("水平滚动条"));
    pane->verticalScrollBar()->setAccessibleName(QStringLiteral("垂直滚动条"));
}

QWidget *makePanel(QWidget *parent, const char *name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

QLabel *makeLabel(QWidget *parent, const char *name, const char *caption, const QRect &geometry)
{
    auto *label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption, const QRect &geometry)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

ListPane *makePane(QWidget *parent, const char *name)
{
    auto *pane = new ListPane(parent);
    pane->setObjectName(QLatin1String(name));
    // Scintilla sizes its fonts in points only.
    QFont font = cjkFont(kPaneFontPixels);
    font.setPointSizeF(kPaneFontPixels * 72.0 / pane->logicalDpiY());
    pane->setFont(font);
    return pane;
}

QBoxLayout *flatLayout(QBoxLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A column: its header strip at a fixed height on top, its pane filling the rest.
void stackColumn(QWidget *column, QWidget *strip, int stripHeight, QWidget *pane)
{
    strip->setFixedHeight(stripHeight);
    QBoxLayout *layout = flatLayout(new QVBoxLayout(column));
    layout->addWidget(strip);
    layout->addWidget(pane, 1);
}

} // namespace

// Locks the window while a long command runs: the buttons are disabled and the panes
// read-only, so that nothing changes the lists under the run. The button that
// has the focus stays enabled, and its handler does nothing meanwhile: a
// disabled focus would pass on to the next control, and a screen reader would
// announce each control the focus passed through. Unlocks on every path out
// and gives the focus back to the control that had it.
class TForm1::RunLock {
public:
    explicit RunLock(TForm1 &form) : m_form(form), m_focus(form.focusWidget())
    {
        m_form.m_running = true;
        setLocked(true);
    }
    ~RunLock()
    {
        setLocked(false);
        m_form.m_running = false;
        if (m_focus)
            m_focus->setFocus(Qt::OtherFocusReason);
        // Once this run has shown its message, if it has one.
        if (!m_form.m_lateDrops.empty())
            QMetaObject::invokeMethod(&m_form, [form = &m_form] { form->importLateDrops(); }, Qt::QueuedConnection);
    }
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

private:
    void setLocked(bool locked)
    {
        for (QPushButton *button : {m_form.Button1, m_form.Button2, m_form.Button3, m_form.Button4,
                                    m_form.Button5, m_form.Button6, m_form.Button7})
            button->setEnabled(!locked || button == m_focus);
        for (ListPane *pane : {m_form.mmo1, m_form.mmo2, m_form.mmo3})
            pane->setReadOnly(locked);
    }

    TForm1 &m_form;
    QPointer<QWidget> m_focus;
};

TForm1::TForm1(AppServices &services, QWidget *parent) : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("提取最新宝贝地址"));
    setWindowIcon(programIcon());
    setFont(cjkFont(kWindowFontPixels));
    QPalette buttonFace = palette();
    buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
    setPalette(buttonFace);

    createColumns();
    createButtonBar();
    setTabOrders();
    describeForAssistiveTechnology();
    for (ListPane *pane : {mmo1, mmo2, mmo3})
        followEdits(*pane);
    resize(950, 550);
    mmo1->setFocus(Qt::OtherFocusReason);
    Form1 = this;
    // Every long command locks the window from its start to its end, whatever
    // way it ends.
    m_services.onRunChanged = [this](bool running) {
        if (running && !m_lock)
            m_lock = std::make_unique<RunLock>(*this);
        else if (!running && !m_services.activeRun)
            m_lock.reset();
    };
    FormCreate();
}

TForm1::~TForm1()
{
    m_services.onRunChanged = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createColumns()
{
    Panel1 = makePanel(this, "Panel1");
    Panel5 = makePanel(Panel1, "Panel5");
    lbl1 = makeLabel(Panel5, "lbl1", "最新下载的宝贝地址", QRect(8, 8, 144, 16));
    mmo1 = makePane(Panel1, "mmo1");
    stackColumn(Panel1, Panel5, 32, mmo1);

    pnl1 = makePanel(this, "pnl1");
    pnl2 = makePanel(pnl1, "pnl2");
    lbl2 = makeLabel(pnl2, "lbl2", "上次下载的宝贝地址", QRect(4, 8, 144, 16));
    mmo2 = makePane(pnl1, "mmo2");
    stackColumn(pnl1, pnl2, 33, mmo2);

    Panel2 = makePanel(this, "Panel2");
    Panel4 = makePanel(Panel2, "Panel4");
    Label2 = makeLabel(Panel4, "Label2", "新的宝贝地址", QRect(6, 8, 96, 16));
    mmo3 = makePane(Panel2, "mmo3");
    stackColumn(Panel2, Panel4, 33, mmo3);

    Panel1->setFixedWidth(kSideColumnWidth);
    Panel2->setFixedWidth(kSideColumnWidth);

    // While a pane waits for a large buffer, the window handles its events only
    // inside a long command, which has locked it, and shows the command's
    // progress box once it has taken long enough. Outside one it handles none:
    // nothing would keep the user from the buttons then.
    for (ListPane *pane : {mmo1, mmo2, mmo3}) {
        pane->setReserveInBackground(
            [this] {
                if (m_services.activeRun)
                    m_services.activeRun->handleEvents();
            },
            [this] { return m_services.pacing.backgroundBufferBytes; });
        pane->setLargePaste([this, pane](const QString &text) { pasteLarge(*pane, text); },
                            [this] { return m_services.pacing.largePasteBytes; });
        connect(pane, &ListPane::textRefused, this, [this, pane] { tellTextRefused(*pane); });
    }

    // The result pane takes no files: a file dropped there is refused. The
    // import runs once the drop has ended, so that the program the files came
    // from is not kept waiting while a message box is open.
    mmo1->setTakesDroppedFiles(true);
    mmo2->setTakesDroppedFiles(true);
    connect(mmo1, &ListPane::filesDropped, this, &TForm1::mmo1DragDrop, Qt::QueuedConnection);
    connect(mmo2, &ListPane::filesDropped, this, &TForm1::mmo2DragDrop, Qt::QueuedConnection);
}

void TForm1::createButtonBar()
{
    Panel3 = makePanel(this, "Panel3");
    Panel3->setFixedHeight(kButtonBarHeight);
    Button1 = makeButton(Panel3, "Button1", "提取新的宝贝地址", QRect(536, 7, 147, 25));
    Button2 = makeButton(Panel3, "Button2", "导入", QRect(19, 7, 75, 25));
    Button3 = makeButton(Panel3, "Button3", "导出", QRect(702, 7, 75, 25));
    Button4 = makeButton(Panel3, "Button4", "清空", QRect(114, 7, 75, 25));
    Button5 = makeButton(Panel3, "Button5", "清空", QRect(797, 7, 75, 25));
    Button6 = makeButton(Panel3, "Button6", "导入", QRect(331, 7, 75, 25));
    Button7 = makeButton(Panel3, "Button7", "清空", QRect(426, 7, 75, 25));

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    auto *enter = new EnterPressesButton(this);
    for (QPushButton *button : {Button1, Button2, Button3, Button4, Button5, Button6, Button7})
        button->installEventFilter(enter);

    // The side columns keep their width, the middle one takes the rest, and the
    // button bar spans the bottom under all three.
    QBoxLayout *columns = flatLayout(new QHBoxLayout);
    columns->addWidget(Panel1);
    columns->addWidget(pnl1, 1);
    columns->addWidget(Panel2);
    QBoxLayout *window = flatLayout(new QVBoxLayout(this));
    window->addLayout(columns, 1);
    window->addWidget(Panel3);
}

void TForm1::describeForAssistiveTechnology()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    (void)installed;
    nameByLabel(mmo1, lbl1);
    nameByLabel(mmo2, lbl2);
    nameByLabel(mmo3, Label2);
    for (const ButtonDescription &d : kButtonDescriptions)
        findChild<QPushButton *>(QLatin1String(d.name))->setAccessibleDescription(QString::fromUtf8(d.description));
}

void TForm1::setTabOrders()
{
    QWidget *const order[] = {mmo1, mmo3, Button1, Button2, Button3, Button4, Button5, Button6, Button7, mmo2};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm1::FormCreate() {}

void TForm1::Button1Click()
{
    if (m_running)
        return;
    runGuarded(m_services, [this] { runExtraction(); });
    closeIfRequested();
}

void TForm1::closeIfRequested()
{
    if (m_closeRequested) {
        m_closeRequested = false;
        close();
    }
}

void TForm1::runExtraction()
{
    std::optional<ExtractionSummary> summary;
    {
        RunProgress progress(m_services, RunProgress::Step::Extraction);
        BusyCursor busy;
        ExtractionOptions options;
        options.eventInterval = m_services.pacing.eventInterval;
        options.processPendingEvents = [&progress] { progress.handleEvents(); };
        options.progress = [&progress](std::uint64_t done, std::uint64_t total) { progress.setDone(done, total); };
        options.codePage = CodePage{platform::ansiCodePage()};
        options.threads = m_services.pacing.scanThreads;
        summary = extractNewAddresses(*mmo1, *mmo2, *mmo3, options);
    }
    tellEdits();
    if (!summary)
        return;
    m_services.messageBox(QString::fromStdString(summaryText(*summary)), windowTitle(),
                          AppServices::BoxKind::Information);
}

void TForm1::runBusy(const std::function<void()> &command)
{
    if (m_running)
        return;
    // The cursor is back before an error is shown.
    runGuarded(m_services, [&] {
        BusyCursor busy;
        command();
    });
    closeIfRequested();
}

// Import and export errors go to the default display of errors; the export
// reports its own failures and lets none out. The boxes and dialogs lift the
// busy cursor while they wait.
void TForm1::Button2Click()
{
    importTelling(*mmo1, [this] { runBusy([this] { ImportTextFile(*mmo1, m_services); }); });
}

void TForm1::Button6Click()
{
    importTelling(*mmo2, [this] { runBusy([this] { ImportTextFile(*mmo2, m_services); }); });
}

// The end of an import is silent on screen: the text simply shows. A screen
// reader hears it as a change of the import button's description, which Orca
// speaks for the control that has the focus, and the button keeps the focus
// through the run. The count is Scintilla's, which it keeps as it goes, so
// telling costs nothing at any size.
template <typename Import> void TForm1::importTelling(ListPane &pane, Import import)
{
    const long before = pane.SendScintilla(ListPane::SCI_GETLENGTH);
    m_services.lastRunCancelled = false;
    import();
    // A cancelled import says so, lest the count be taken for its end.
    if (m_services.lastRunCancelled)
        tellLines(pane, QStringLiteral("已取消导入，"));
    else if (pane.SendScintilla(ListPane::SCI_GETLENGTH) != before)
        tellLines(pane, QStringLiteral("导入完毕，"));
}

namespace {

// A description changed only where it changes, as each change is an event.
void describe(QPushButton *button, const QString &description)
{
    if (button->accessibleDescription() != description)
        button->setAccessibleDescription(description);
}

QString baseDescription(const QPushButton *button)
{
    for (const ButtonDescription &d : kButtonDescriptions)
        if (button->objectName() == QLatin1String(d.name))
            return QString::fromUtf8(d.description);
    return QString();
}

} // namespace

void TForm1::tellLines(ListPane &pane, const QString &event, bool cleared)
{
    m_editedSinceTold.erase(&pane);
    if (QPushButton *const import = &pane == mmo1 ? Button2 : &pane == mmo2 ? Button6 : nullptr)
        describe(import, baseDescription(import) + QStringLiteral("；") + event +
                             QStringLiteral("现有 %1 行").arg(pane.lines()));
    QPushButton *const clear = &pane == mmo1 ? Button4 : &pane == mmo2 ? Button7 : Button5;
    describe(clear, baseDescription(clear) + (cleared ? QStringLiteral("；已清空") : QString()));
}

// The editor reports edits only while an assistive technology runs, so this
// costs nothing otherwise. Told once the edit is in, and once for all the
// edits of one turn of the event loop.
void TForm1::followEdits(ListPane &pane)
{
    connect(&pane, &QsciScintillaBase::SCN_MODIFIED, this, [this, &pane] {
        m_editedSinceTold.insert(&pane);
        if (m_editsPending)
            return;
        m_editsPending = true;
        QMetaObject::invokeMethod(this, &TForm1::tellEdits, Qt::QueuedConnection);
    });
}

void TForm1::tellEdits()
{
    m_editsPending = false;
    if (m_running) // told at the run's end
        return;
    for (ListPane *pane : {mmo1, mmo2, mmo3})
        if (m_editedSinceTold.count(pane))
            tellLines(*pane, QString());
}

void TForm1::Button3Click()
{
    runBusy([this] { ExportTextFile(*mmo3, m_services); });
}

void TForm1::importDroppedFiles(ListPane &pane, const QStringList &names)
{
    // A drop that arrives during a run would change a pane under it; the
    // panes refuse drops then, and one that ended just before it waits for
    // its end.
    if (m_running) {
        m_lateDrops.push_back({&pane, names});
        return;
    }
    // Cancelling one file, or closing the window, stops the rest.
    importTelling(pane, [&] {
        for (const QString &name : names) {
            bool done = true;
            runGuarded(m_services, [&] {
                BusyCursor busy;
                done = importNamedFile(pane, name, m_services);
            });
            if (!done || m_closeRequested)
                break;
        }
    });
    closeIfRequested();
}

void TForm1::importLateDrops()
{
    std::vector<LateDrop> drops;
    drops.swap(m_lateDrops);
    for (const LateDrop &drop : drops) {
        if (m_closeRequested || !isVisible())
            return;
        importDroppedFiles(*drop.pane, drop.names);
    }
}

void TForm1::pasteLarge(ListPane &pane, const QString &text)
{
    runBusy([&] {
        RunProgress progress(m_services, RunProgress::Step::Paste);
        pane.pasteAside(text, [&progress](std::uint64_t done, std::uint64_t total) { progress.pace(done, total); });
    });
    tellEdits();
}

void TForm1::tellTextRefused(const ListPane &pane)
{
    // After the keys or the drop that tried it, not inside the editor's
    // handling of them; once for all that tried meanwhile.
    if (m_refusalPending)
        return;
    m_refusalPending = true;
    const std::size_t maxBytes = pane.maxBytes();
    QMetaObject::invokeMethod(
        this,
        [this, maxBytes] {
            m_services.messageBox(QString::fromUtf8(ListFull(maxBytes).what()) + QStringLiteral("。"),
                                  QStringLiteral("提示"), AppServices::BoxKind::Information);
            m_refusalPending = false;
        },
        Qt::QueuedConnection);
}

void TForm1::mmo1DragDrop(const QStringList &names)
{
    importDroppedFiles(*mmo1, names);
}

void TForm1::mmo2DragDrop(const QStringList &names)
{
    importDroppedFiles(*mmo2, names);
}

void TForm1::Button4Click()
{
    if (!m_running)
        clearTelling(*mmo1);
}

void TForm1::Button7Click()
{
    if (!m_running)
        clearTelling(*mmo2);
}

void TForm1::Button5Click()
{
    if (!m_running)
        clearTelling(*mmo3);
}

// The clear button that keeps the focus says it cleared, as the pane only
// goes blank.
void TForm1::clearTelling(ListPane &pane)
{
    const bool held = pane.SendScintilla(ListPane::SCI_GETLENGTH) != 0;
    pane.clear();
    if (held)
        tellLines(pane, QString(), true);
}

void TForm1::closeEvent(QCloseEvent *e)
{
    if (m_running) {
        if (m_services.activeRun)
            m_services.activeRun->cancel();
        m_closeRequested = true;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}
