#include "window/runprogress.h"

#include "window/paneaccessible.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *stepName(RunProgress::Step step)
{
    switch (step) {
    case RunProgress::Step::Import:
        return "导入";
    case RunProgress::Step::Extraction:
        return "提取";
    case RunProgress::Step::Export:
        return "导出";
    case RunProgress::Step::Paste:
        return "粘贴";
    }
    return "";
}

constexpr int kBarSteps = 1000;

// While the box shows and a screen reader runs, pending events are handled
// this often at least: the screen reader asks about the box question by
// question, each answered only as events are handled, and the box may be
// gone before a reader paced at the usual interval has heard it.
constexpr std::chrono::milliseconds kEventIntervalWhileHeard{2};

} // namespace

// The box itself: the step, a bar with the percentage, and for an import a
// cancel button. A plain dialog rather than QProgressDialog, which starts a
// timer of its own and handles events inside setValue.
class ProgressBox : public QDialog {
public:
    ProgressBox(RunProgress &run, RunProgress::Step step, QWidget *parent) : QDialog(parent), m_run(run)
    {
        setAttribute(Qt::WA_WindowPropagation); // the window's CJK font
        // A title and, where the run can be cancelled, a close box; never the
        // buttons to minimise or maximise a box of fixed size.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (run.cancellable())
            flags |= Qt::WindowCloseButtonHint;
        setWindowFlags(flags);
        // Not modal: the run lock already keeps the window from changing the
        // lists, and Qt drops the window manager's close request for a window
        // that a modal box blocks, which would leave the window unclosable for
        // as long as the box shows.
        setWindowModality(Qt::NonModal);
        setWindowTitle(QString::fromUtf8(stepName(step)));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("正在") + QString::fromUtf8(stepName(step)) +
                                     QStringLiteral("，请稍候……")));
        m_bar = new QProgressBar;
        m_bar->setRange(0, kBarSteps);
        m_bar->setFormat(QStringLiteral("%p%"));
        m_bar->setAccessibleName(QString::fromUtf8(stepName(step)) + QStringLiteral("进度"));
        m_bar->setMinimumWidth(280);
        layout->addWidget(m_bar);
        if (run.cancellable()) {
            m_cancel = new QPushButton(QStringLiteral("取消"));
            m_cancel->setAutoDefault(false);
            connect(m_cancel, &QPushButton::clicked, this, &ProgressBox::reject);
            layout->addWidget(m_cancel, 0, Qt::AlignRight);
            // Heard with the box's title; the box shows only its button.
            setAccessibleDescription(QStringLiteral("按 Esc 键可取消") + QString::fromUtf8(stepName(step)));
        }
        setFixedSize(sizeHint());
    }

    // Without a total (the extraction, a pipe) the bar only shows that work goes on.
    void setFraction(std::uint64_t done, std::uint64_t total)
    {
        m_bar->setMaximum(total == 0 ? 0 : kBarSteps);
        const double part = total == 0 ? 0.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
        m_bar->setValue(static_cast<int>(part * kBarSteps));
    }

    // Esc, the cancel button and the close box all land here: they cancel an
    // import and do nothing else. The box goes when the run has ended.
    void reject() override
    {
        m_run.cancel();
        if (m_cancel && m_run.cancelled())
            m_cancel->setEnabled(false);
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        reject();
    }

private:
    RunProgress &m_run;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};

RunProgress::RunProgress(AppServices &services, Step step)
    : m_services(services), m_step(step), m_start(services.pacing.now()), m_lastEvents(m_start),
      m_outer(services.activeRun)
{
    m_services.activeRun = this;
    if (m_services.onRunChanged)
        m_services.onRunChanged(true);
}

RunProgress::~RunProgress()
{
    if (m_box) {
        m_box.reset();
        if (m_activeBefore)
            m_activeBefore->activateWindow();
    }
    m_services.activeRun = m_outer;
    m_services.lastRunCancelled = m_cancelled;
    if (m_services.onRunChanged)
        m_services.onRunChanged(false);
}

void RunProgress::setDone(std::uint64_t done, std::uint64_t total)
{
    m_done = done;
    m_total = total;
}

bool RunProgress::pace(std::uint64_t done, std::uint64_t total)
{
    setDone(done, total);
    const auto interval = m_box && assistiveTechnologyActive()
                              ? std::min<std::chrono::milliseconds>(m_services.pacing.eventInterval, kEventIntervalWhileHeard)
                              : m_services.pacing.eventInterval;
    if (m_services.pacing.now() - m_lastEvents >= interval)
        handleEvents();
    return !m_cancelled;
}

void RunProgress::handleEvents()
{
    if (!m_box && m_services.pacing.now() - m_start >= m_services.pacing.progressDelay)
        showBox();
    if (m_box)
        m_box->setFraction(m_done, m_total);
    m_services.processPendingEvents();
    m_lastEvents = m_services.pacing.now();
}

void RunProgress::showBox()
{
    m_activeBefore = QApplication::activeWindow();
    m_box = std::make_unique<ProgressBox>(*this, m_step, m_activeBefore);
    m_box->show();
}

void RunProgress::cancel()
{
    if (cancellable())
        m_cancelled = true;
}

bool RunProgress::isShown() const
{
    return m_box && m_box->isVisible();
}
