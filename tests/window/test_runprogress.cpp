#include "window/runprogress.h"

#include "support/asidelatch.h"
#include "support/scriptedservices.h"
#include "support/tempdir.h"
#include "window/importexport.h"
#include "window/listpane.h"
#include "window/unit1.h"

#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The progress box on screen, or nullptr.
QDialog *progressBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QDialog *>(w);
        if (box && box->isVisible() && box->findChild<QProgressBar *>())
            return box;
    }
    return nullptr;
}

// Records, for each box it shows, whether a progress box was still on screen.
class WatchingServices : public ScriptedServices {
public:
    std::vector<bool> progressUnderBox;

    BoxAnswer messageBox(const QString &text, const QString &caption, BoxKind kind) override
    {
        progressUnderBox.push_back(progressBox() != nullptr);
        return ScriptedServices::messageBox(text, caption, kind);
    }
};

class Progress : public ::testing::Test {
protected:
    // A clock that moves on by `step` each time it is read.
    void clockStepping(std::chrono::milliseconds step)
    {
        services.pacing.now = [this, step] { return m_now += step; };
    }

    WatchingServices services;

private:
    AppServices::Pacing::Clock::time_point m_now;
};

TEST_F(Progress, TheBoxAppearsOnlyOnceTheDelayHasPassedAndGoesWithTheRun)
{
    clockStepping(100ms);
    {
        RunProgress run(services, RunProgress::Step::Import);
        EXPECT_TRUE(run.pace(10, 100)); // 200 ms in
        EXPECT_EQ(progressBox(), nullptr);
        run.pace(20, 100);
        run.pace(30, 100);
        run.pace(40, 100); // 600 ms in
        QDialog *box = progressBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(run.isShown());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("导入"));
        EXPECT_EQ(box->findChild<QProgressBar *>()->value(), 400);
        EXPECT_EQ(box->findChild<QProgressBar *>()->accessibleName(), QStringLiteral("导入进度"));
    }
    EXPECT_EQ(progressBox(), nullptr);
}

// Only an import can be cancelled; Esc and the close box never hide a box.
TEST_F(Progress, OnlyAnImportCancelsAndNothingHidesTheBox)
{
    clockStepping(1s);
    const struct {
        RunProgress::Step step;
        const char *title;
        bool cancels;
    } steps[] = {
        {RunProgress::Step::Import, "导入", true},
        {RunProgress::Step::Extraction, "提取", false},
        {RunProgress::Step::Export, "导出", false},
    };
    for (const auto &s : steps) {
        RunProgress run(services, s.step);
        run.handleEvents();
        QDialog *box = progressBox();
        ASSERT_NE(box, nullptr) << s.title;
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(s.title));
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        run.handleEvents();
        EXPECT_EQ(progressBox(), box) << s.title;
        EXPECT_EQ(run.cancelled(), s.cancels) << s.title;
        const auto buttons = box->findChildren<QPushButton *>();
        EXPECT_EQ(buttons.size(), s.cancels ? 1 : 0) << s.title;
        for (QPushButton *cancel : buttons) {
            EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
            EXPECT_FALSE(cancel->isEnabled()) << "a cancelled import cancels once";
        }
    }
}

// Through the window: each long command shows its step, each short one shows
// nothing; every message box comes once the progress box is gone.
TEST_F(Progress, LongCommandsShowTheirStepAndShortOnesNothing)
{
    TempDir dir;
    std::string lines = "a?id=1";
    for (int i = 2; i < 2000; ++i)
        lines += "\r\na?id=" + std::to_string(i);
    writeBytes(dir.path("in.txt"), lines);
    services.pacing.sliceBytes = 1024;
    for (const bool longRun : {true, false}) {
        if (longRun)
            clockStepping(600ms);
        else
            services.pacing.now = [] { return AppServices::Pacing::Clock::time_point(); };
        TForm1 form(services);
        form.show();
        QStringList seen;
        services.onPendingEvents = [&] {
            if (QDialog *box = progressBox(); box && !seen.contains(box->windowTitle()))
                seen << box->windowTitle();
        };
        services.dialogAnswers = {QString::fromStdString(dir.path("in.txt")), QString::fromStdString(dir.path("out"))};
        form.mmo1->setText(QStringLiteral("x"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        form.mmo2->append("a?id=1");
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QTest::mouseClick(form.Button3, Qt::LeftButton);

        const QStringList expected = {QStringLiteral("导入"), QStringLiteral("提取"), QStringLiteral("导出")};
        EXPECT_EQ(seen, longRun ? expected : QStringList());
        EXPECT_EQ(services.progressUnderBox, std::vector<bool>(2, false)); // the summary and the success
        EXPECT_EQ(form.mmo3->lineCount(), 1999u); // "x" and a?id=2 to a?id=1999
        EXPECT_TRUE(readBytes(dir.path("out.txt")) == form.mmo3->wholeText());
        services.progressUnderBox.clear();
        services.boxes.clear();
        std::remove(dir.path("out.txt").c_str());
    }
}

// The bar counts a run's work from nothing, and a run without a total only
// shows that work goes on.
TEST_F(Progress, TheBarCountsFromNothingAndWithoutATotalOnlyShowsThatWorkGoesOn)
{
    clockStepping(1s);
    RunProgress run(services, RunProgress::Step::Import);
    run.setDone(0, 8);
    run.handleEvents();
    ASSERT_NE(progressBox(), nullptr);
    QProgressBar *bar = progressBox()->findChild<QProgressBar *>();
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 0);
    run.setDone(1, 1); // all of a one-byte file
    run.handleEvents();
    EXPECT_EQ(bar->value(), 1000);
    run.setDone(0, 0);
    run.handleEvents();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(bar->minimum(), 0);
}

// An import's box shows none of the file as done until a slice is in the pane,
// even while the pane's worker makes the buffer for it.
TEST_F(Progress, AnImportShowsNothingDoneUntilItsFirstSliceIsIn)
{
    TempDir dir;
    writeBytes(dir.path("in.txt"), "a?id=1\r\n");
    clockStepping(1s);
    ListPane pane;
    pane.setReserveInBackground(
        [this] {
            if (services.activeRun)
                services.activeRun->handleEvents();
        },
        [] { return std::size_t(0); });
    AsideLatch latch(AsideStep::CreateLoader);
    int shown = -1;
    services.onPendingEvents = [&] {
        if (!latch.holding() || shown >= 0)
            return;
        if (QDialog *box = progressBox())
            shown = box->findChild<QProgressBar *>()->value();
        latch.release();
    };
    EXPECT_TRUE(importNamedFile(pane, QString::fromStdString(dir.path("in.txt")), services));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(pane.wholeText(), "a?id=1\r\n");
}

// The bar of an export reaches its end before the box goes, also when the
// last slice is written in no time.
TEST_F(Progress, AnExportShowsAllDoneBeforeItsBoxGoes)
{
    TempDir dir;
    clockStepping(1s);
    services.pacing.sliceBytes = 8;
    ListPane pane;
    pane.append("r?id=1\r\nr?id=2\r\nr?id=3");
    int last = -1;
    services.onPendingEvents = [&] {
        if (QDialog *box = progressBox())
            last = box->findChild<QProgressBar *>()->value();
    };
    services.dialogAnswers = {QString::fromStdString(dir.path("out.txt"))};
    ExportTextFile(pane, services);
    EXPECT_EQ(readBytes(dir.path("out.txt")), "r?id=1\r\nr?id=2\r\nr?id=3\r\n");
    EXPECT_EQ(last, 1000);
}

} // namespace
