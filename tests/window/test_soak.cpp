// The window's commands run many times over, as in a long working day: every
// export stays exact, and memory does not creep up from cycle to cycle.
#include "support/scriptedservices.h"
#include "support/tempdir.h"
#include "window/listpane.h"
#include "window/unit1.h"

#include <QPixmapCache>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

// The resident memory of this process in kB, from /proc/self/status, once
// the caches that are bounded by design are emptied and the allocator has
// given back what it holds free. Otherwise the figure steps up by megabytes
// with no leak behind it: the style keeps the pixmaps it paints in Qt's
// pixmap cache (up to 10 MB), and each worker thread's arena keeps freed
// pages as chance leaves them.
long residentKb()
{
    QPixmapCache::clear();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

struct SoakFiles {
    std::string latest;
    std::string previous;
    std::string result; // what the export must write
};

// 10,000 lines each. The previous list holds every third key of the latest one
// and keys of its own; a few latest lines have no key at all.
SoakFiles soakFiles()
{
    SoakFiles files;
    for (int i = 0; i < 10000; ++i) {
        const std::string key = std::to_string(500000 + i);
        const std::string line = i % 97 == 0 ? "https://shop.example.com/list.htm?page=" + key
                                             : "https://item.example.com/item.htm?spm=a1z10." + key + "&id=" + key;
        files.latest += line + (i % 2 ? "\r\n" : "\n");
        if (i % 3 == 0 && i % 97 != 0)
            files.previous += "https://item.example.com/item.htm?id=" + key + "\r\n";
        else
            files.result += line + "\r\n";
        if (i % 3 != 0)
            files.previous += "https://item.example.com/item.htm?id=" + std::to_string(900000 + i) + "\r\n";
    }
    return files;
}

TEST(WindowSoak, TwoHundredCyclesOfImportExtractExportAndClear)
{
    const SoakFiles files = soakFiles();
    TempDir dir;
    writeBytes(dir.path("latest.txt"), files.latest);
    writeBytes(dir.path("previous.txt"), files.previous);
    const QString latest = QString::fromStdString(dir.path("latest.txt"));
    const QString previous = QString::fromStdString(dir.path("previous.txt"));
    const QString out = QString::fromStdString(dir.path("out.txt"));

    ScriptedServices services; // answers Yes to the overwrite question
    TForm1 form(services);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    constexpr int kCycles = 200;
    constexpr int kWindow = 20; // cycles whose least resident size is compared
    std::vector<long> resident;
    const auto start = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        services.boxes.clear();
        services.dialogAnswers = {latest, previous, out};
        for (QPushButton *button : {form.Button2, form.Button6, form.Button1, form.Button3})
            QTest::mouseClick(button, Qt::LeftButton);

        ASSERT_EQ(services.boxes.size(), cycle == 0 ? 2u : 3u) << "cycle " << cycle;
        EXPECT_EQ(services.boxes.back().text, QStringLiteral("导出成功！"));
        ASSERT_TRUE(readBytes(dir.path("out.txt")) == files.result) << "cycle " << cycle;

        for (QPushButton *button : {form.Button4, form.Button7, form.Button5})
            QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(form.mmo1->lineCount() + form.mmo2->lineCount() + form.mmo3->lineCount(), 0u);
        resident.push_back(residentKb());
    }
    // A thread that is still ending (the pane's worker, or the one freeing a
    // document) holds a megabyte or two for a moment: the least size of the
    // first cycles against that of the last ones leaves such moments out,
    // where a leak raises every one of them.
    const long afterFirst = resident.front();
    const long afterLast = resident.back();
    const long early = *std::min_element(resident.begin(), resident.begin() + kWindow);
    const long late = *std::min_element(resident.end() - kWindow, resident.end());
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("rss_after_first_kb", std::to_string(afterFirst));
    RecordProperty("rss_after_last_kb", std::to_string(afterLast));
    RecordProperty("seconds", std::to_string(seconds));
    std::cout << "resident after the first cycle " << afterFirst << " kB, after the last " << afterLast
              << " kB; least over the first " << kWindow << " cycles " << early << " kB, over the last " << late
              << " kB; " << kCycles << " cycles in " << seconds << " s\n";

    EXPECT_TRUE(services.errors.empty());
    ASSERT_GT(early, 0);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine (256 MB by default), so
    // resident memory says nothing here; its leak check covers this build.
    std::cout << "memory bound not checked under AddressSanitizer\n";
#else
    EXPECT_LE(late, early + early / 10);
#endif
}

} // namespace
