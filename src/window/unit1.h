#pragma once
// The main window: three list panes side by side and a bar of seven buttons.
// Each handler calls one command; commands see the panes only as line lists.
//
//   files (import, drop), typing ──→ mmo1 (latest) ──┐
//   files (import, drop), typing ──→ mmo2 (previous) ─┼─ Button1Click: extraction ──→ mmo3 (result) ──→ export
//                                                     └─ summary box (window caption, counts read after the pass)

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class AppServices;
class ListPane;
class QLabel;
class QPushButton;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(AppServices &services, QWidget *parent = nullptr);
    ~TForm1() override;

    // The components, named as in the window's layout; the window owns them.
    QWidget *Panel1 = nullptr;
    ListPane *mmo1 = nullptr;
    QWidget *Panel2 = nullptr;
    ListPane *mmo3 = nullptr;
    QWidget *Panel3 = nullptr;
    QPushButton *Button1 = nullptr;
    QWidget *Panel4 = nullptr;
    QLabel *Label2 = nullptr;
    QWidget *Panel5 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QLabel *lbl1 = nullptr;
    QWidget *pnl1 = nullptr;
    ListPane *mmo2 = nullptr;
    QWidget *pnl2 = nullptr;
    QLabel *lbl2 = nullptr;
    QPushButton *Button6 = nullptr;
    QPushButton *Button7 = nullptr;

    // True while a long command runs: an import, the extraction or an export.
    bool isRunning() const { return m_running; }

public slots:
    void Button1Click();
    void FormCreate();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    // Files dropped on the latest and the previous pane, imported one by one.
    void mmo1DragDrop(const QStringList &names);
    void mmo2DragDrop(const QStringList &names);

protected:
    // Closing during an import cancels it and then closes; closing during the
    // extraction or an export waits for the run and its message.
    void closeEvent(QCloseEvent *e) override;

private:
    class RunLock;

    void createColumns();
    void createButtonBar();
    void setTabOrders();
    // Names, descriptions and roles for screen readers; the window looks the same.
    void describeForAssistiveTechnology();
    void runExtraction();
    void runBusy(const std::function<void()> &command);
    void closeIfRequested();
    void importDroppedFiles(ListPane &pane, const QStringList &names);
    // Imports the files dropped just before a run, now that it is over.
    void importLateDrops();
    // Runs `import` on `pane` and, when it added text or was cancelled, tells
    // a screen reader how many lines the pane now holds, through the pane's
    // import button.
    template <typename Import> void importTelling(ListPane &pane, Import import);
    // Sets the description of `pane`'s import button to its lines, after
    // `event` ("导入完毕，"), and of its clear button to `cleared`.
    void tellLines(ListPane &pane, const QString &event, bool cleared = false);
    // Keeps the buttons' count true after the user's edits, once they are in.
    void followEdits(ListPane &pane);
    void tellEdits();
    void clearTelling(ListPane &pane);
    // A paste too large to insert at once, run as a long command.
    void pasteLarge(ListPane &pane, const QString &text);
    // Says that the editor refused text, as the pane would pass its limit.
    void tellTextRefused(const ListPane &pane);

    AppServices &m_services;
    bool m_running = false;
    bool m_closeRequested = false;
    struct LateDrop {
        ListPane *pane;
        QStringList names;
    };
    std::vector<LateDrop> m_lateDrops; // dropped as a run began, imported after it
    bool m_refusalPending = false; // a refusal's message is on its way or shown
    bool m_editsPending = false;   // a count after edits is on its way
    // The panes changed since their lines were last told.
    std::set<const ListPane *> m_editedSinceTold;
    std::unique_ptr<RunLock> m_lock; // while a long command runs
};

// The program's window while it exists: set when it is built, nullptr again
// once it is gone.
extern TForm1 *Form1;
