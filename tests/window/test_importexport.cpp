/*
 * Puts text files through the import into a line list and the export out of it, and checks the
 * resulting bytes, the boxes shown and the folders left behind. The ImportExport tests queue file
 * names and answers in a ScriptedServices, run the import or export, and then read back what it
 * recorded. StartFolders builds on that fixture to control the home folder and the folder Qt
 * remembers, which together decide where a dialog opens. The RealFileDialog tests show Qt's own
 * dialog instead and drive it from a callback, which has to be registered before the blocking
 * call. Work that needs lesser rights or might hang runs in a child process, which hands its
 * findings back as one string.
 */
#include "window/importexport.h"

#include "core/extraction.h"
#include "core/linelist.h"
#include "reference/txt_names.h"
#include "reference/whole_import.h"
#include "support/boxdriver.h"
#include "support/child.h"
#include "support/failingread.h"
#include "support/scriptedservices.h"
#include "support/smallmount.h"
#include "support/tempdir.h"
#include "textfiles/filereader.h"
#include "window/listpane.h"
#include "window/qtfiledialog.h"
#include "window/runprogress.h"
#include "window/startup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSettings>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = AppServices::BoxKind;
using Answer = AppServices::BoxAnswer;

using Names = std::vector<std::string>;

QString qs(const std::string &text)
{
    // Reads the bytes as UTF-8, which suits paths and messages; file contents stay std::string
    // throughout, as invalid bytes would not survive the conversion.
    return QString::fromStdString(text);
}

// The box texts are compared character for character, so the width of the punctuation counts: the
// overwrite question ends in an ASCII "?", the other sentences in a full-width "！".
const QString kTip = QStringLiteral("提示");
const QString kMissing = QStringLiteral("文件不存在，请重新选择！");
const QString kOverwrite = QStringLiteral("文件已存在，是否覆盖?");
const QString kExported = QStringLiteral("导出成功！");

// The text of a failed export's box around an error message. The message goes in as it stands,
// without the full stop that an error box would add, and the line break is CR LF because the
// scripted box records the text before Qt would see it.
QString failureText(const std::string &message)
{
    return QStringLiteral("导出失败！原因：") + qs(message) + QStringLiteral("\r\n请重试，仍有问题请联系软件开发商！");
}

// With `aside`, the pane fills every buffer it reserves on another thread, as
// the window's panes do with large ones, and meanwhile handles the run's
// events as the window does; its text so far can't be undone.
void fillAside(ListPane &pane, bool aside, AppServices &services)
{
    if (!aside)
        return;
    pane.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    // The callback holds `services` by reference, so the services must outlive the pane's use of
    // it.
    pane.setReserveInBackground(
        [&services] {
            // A pane may reserve while no run is active, for instance when its text is set
            // directly, and activeRun is then null.
            if (services.activeRun)
                services.activeRun->handleEvents();
        },
        [] { return std::size_t(0); });
}

// GoogleTest builds a new fixture for each test, so a test starts with an empty scratch folder and
// with no boxes, dialogs or queued answers from another one.
class ImportExport : public ::testing::Test {
protected:
    // Imports the file holding `bytes` into `pane` through the scripted dialog.
    void importBytes(LineList &pane, const std::string &bytes)
    {
        writeBytes(dir.path("in.txt"), bytes);
        // The assignment replaces whatever was still queued, so a name left over from an earlier
        // step can't be taken by this dialog.
        services.dialogAnswers = {qs(dir.path("in.txt"))};
        ImportTextFile(pane, services);
    }

    // Exports `pane` under the chosen `name` (in the scratch folder).
    void exportAs(LineList &pane, const std::string &name)
    {
        // The name may contain folders that don't exist yet; nothing here makes them, so finding
        // the file afterwards shows that the export did.
        services.dialogAnswers = {qs(dir.path(name))};
        ExportTextFile(pane, services);
    }

    // The texts of the boxes in the order they were shown, since the start of the test or the last
    // clear of services.boxes. Comparing the whole list also proves that no further box came up.
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> texts;
        for (const auto &box : services.boxes)
            texts.push_back(box.text);
        return texts;
    }

    TempDir dir;
    ScriptedServices services;
};

TEST_F(ImportExport, DialogsAskForOneNameOfAnyKindWithTheirOwnFilters)
{
    StringLineList pane("kept");
    ImportTextFile(pane, services); // nothing queued: cancelled
    ExportTextFile(pane, services);

    // An assertion that ends the test, since the two references below would otherwise point past
    // the end of the list.
    ASSERT_EQ(services.dialogs.size(), 2u);
    const auto &open = services.dialogs[0];
    const auto &save = services.dialogs[1];
    EXPECT_EQ(open.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(save.acceptMode, QFileDialog::AcceptSave);
    for (const auto &dialog : services.dialogs) {
        // AnyFile lets the open dialog accept a name that doesn't exist. With ExistingFile Qt
        // would refuse it with a message of its own, and the program's missing-file message would
        // never appear.
        EXPECT_EQ(dialog.fileMode, QFileDialog::AnyFile);
        // Qt's overwrite question would concern the name as typed, before ".txt" is added, so it
        // must stay off; the export asks about the final name itself.
        EXPECT_TRUE(dialog.options.testFlags(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                                             QFileDialog::HideNameFilterDetails));
        // Qt adds a default suffix only to a name that has none, so "name.doc" would stay as it
        // is. The export has to make "name.doc.txt" of it and therefore does the extending itself.
        EXPECT_TRUE(dialog.defaultSuffix.isEmpty());
    }
    // The last pair of brackets is the pattern, which HideNameFilterDetails cuts from the shown
    // text. The doubled "(*.txt) (*.txt)" thus leaves one "(*.txt)" for the user to see. The
    // pattern "*" also matches names without a dot.
    EXPECT_EQ(open.nameFilters, QStringList({QStringLiteral("文本文档(*.txt) (*.txt)"), QStringLiteral("所有文件 (*)")}));
    EXPECT_EQ(save.nameFilters,
              QStringList({QStringLiteral("文本文档 (*.txt) (*.txt)"), QStringLiteral("所有文件(*.*) (*)")}));

    // Cancelling either changes nothing and shows nothing.
    EXPECT_EQ(pane.wholeText(), "kept");
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(folderEntries(dir.path()), Names{});
}

// CR LF, a lone CR and a lone LF each end one line. In "a\r\r\nb" the first CR ends "a", the CR LF
// after it ends an empty line, and "b" follows: "a\r\n\r\nb\r\n". Where the pane's last line is
// unfinished, the break goes in front of the new text and none follows it: "x" and "a\r\nb" give
// "x\r\na\r\nb".
TEST_F(ImportExport, ImportAppendsTheFilesLinesInOneGo)
{
    const struct {
        const char *what;
        std::string before;
        // Contents with a zero byte go through bytesOf, because a std::string made from a plain
        // literal stops at the first zero. Some literals are split in two, as a hex escape would
        // otherwise swallow a following letter such as "a" as another digit.
        std::string bytes;
        std::string after;
    } cases[] = {
        {"empty file", "", "", "\r\n"},
        {"only CR LF", "", "\r\n", "\r\n"},
        {"CR LF, no final break", "", "a\r\nb", "a\r\nb\r\n"},
        {"lone LF and lone CR", "", "a\nb\rc", "a\r\nb\r\nc\r\n"},
        {"CR CR LF", "", "a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"LF CR", "", "a\n\rb", "a\r\n\r\nb\r\n"},
        {"final break, then an empty line", "", "a\r\n\r\n", "a\r\n\r\n"},
        {"blanks and tabs kept", "", " a\t \r\n", " a\t \r\n"},
        {"invalid UTF-8 and GBK", "", "\xff\xc3(\r\n\xb1\xe0\xba\xc5", "\xff\xc3(\r\n\xb1\xe0\xba\xc5\r\n"},
        {"byte-order mark kept", "", "\xef\xbb\xbf" "a", "\xef\xbb\xbf" "a\r\n"},
        {"UTF-16 ends at its first zero", "", bytesOf("\xff\xfe" "a\0\r\0\n\0b\0"), "\xff\xfe" "a\r\n"},
        {"NUL in the middle", "", bytesOf("a\r\nb\0c\r\nd"), "a\r\nb\r\n"},
        {"after a typed last line", "x", "a\r\nb", "x\r\na\r\nb"},
        {"empty file after a typed last line", "x", "", "x\r\n"},
        {"after lines", "x\r\n", "a", "x\r\na\r\n"},
    };
    for (const auto &c : cases) {
        StringLineList pane(c.before);
        importBytes(pane, c.bytes);
        EXPECT_EQ(pane.wholeText(), c.after) << c.what;
    }
    EXPECT_TRUE(services.boxes.empty());

    // The first import leaves the pane ending in CR LF, so the second one starts on a fresh line,
    // needs no break in front and ends in CR LF again.
    StringLineList twice;
    importBytes(twice, "a\nb");
    importBytes(twice, "a\nb");
    EXPECT_EQ(twice.wholeText(), "a\r\nb\r\na\r\nb\r\n");
}

TEST_F(ImportExport, ANameThatIsNoFileShowsTheMissingFileMessageOnce)
{
    ::mkdir(dir.path("folder.txt").c_str(), 0755);
    // A name that is absent, a name that belongs to a folder, and a name whose parent folders are
    // absent all count as no file.
    for (const char *name : {"missing.txt", "folder.txt", "no/such/folder/a.txt"}) {
        services.boxes.clear();
        services.dialogs.clear();
        // The name is queued twice so that a second dialog, if the import asked again, would have
        // an answer; the count of one dialog below then shows that it doesn't ask again.
        services.dialogAnswers = {qs(dir.path(name)), qs(dir.path(name))};
        StringLineList pane("kept");
        ImportTextFile(pane, services);

        EXPECT_EQ(pane.wholeText(), "kept") << name;
        EXPECT_EQ(services.dialogs.size(), 1u) << name;
        ASSERT_EQ(services.boxes.size(), 1u) << name;
        EXPECT_EQ(services.boxes[0].text, kMissing);
        EXPECT_EQ(services.boxes[0].caption, kTip);
        EXPECT_EQ(services.boxes[0].kind, Kind::Information);
    }
}

// The error leaves importNamedFile as an exception for the caller to display, rather than as a box
// shown by the import.
TEST_F(ImportExport, AFileThatCannotBeReadRaisesTheOpenErrorAndAppendsNothing)
{
    const std::string name = dir.path("secret.txt");
    writeBytes(name, "a\r\n");
    ::chmod(name.c_str(), 0);
    // Root reads anything; asOrdinaryUser drops its rights in a child first.
    const std::string result = asOrdinaryUser([&] {
        // The pane lives in the child process, whose memory the test can't see, so its text
        // travels back in the same string as the outcome.
        StringLineList pane("kept");
        const std::string outcome = outcomeOf([&] { importNamedFile(pane, qs(name), services); });
        return outcome + " | " + pane.wholeText();
    });
    EXPECT_EQ(result, "EFOpenError: Cannot open file \"" + name + "\". Permission denied | kept");
}

// Slices of a byte or a few put their edges inside CR LF, after a lone CR and
// on a zero byte; the pane must still end with the bytes of the one append.
TEST_F(ImportExport, AnImportInSlicesGivesThePaneTheBytesOfOneAppend)
{
    // Between them the files hold no bytes, a zero at the very start, a break alone, the three
    // kinds of break in mixed order, and a zero straight after a CR.
    const std::string files[] = {
        "",
        bytesOf("\0a"),
        "\r\n",
        "a\r\nbc\rd\r\r\ne\n\rf\r",
        bytesOf("x?id=1\r\ny?id=22\r\0z?id=3\r\n"),
    };
    // With no minimum time between them, event calls aren't held back by the clock in an import
    // this short.
    services.pacing.eventInterval = std::chrono::milliseconds(0);
    for (const std::string &bytes : files) {
        writeBytes(dir.path("in.txt"), bytes);
        for (const char *initial : {"", "kept", "kept\r\n"}) {
            // The yardstick: the whole file loaded at once and appended in one call to the plain
            // string list.
            StringLineList expected(initial);
            expected.append(loadTextFile(dir.path("in.txt")));
            // With slices of 1 byte, the file "\r\n" arrives as a CR and then an LF, and must
            // still make one empty line, not two. In the fourth file, cuts every 2 bytes fall
            // between the CR and LF after "a" and straight after the lone CR behind "bc". The last
            // size is larger than all the files, so it covers an import in a single slice.
            for (const std::size_t slice : {1, 2, 3, 5, 1 << 20}) {
                for (const bool aside : {false, true}) {
                    // Each combination gets a new pane, so neither the text nor the reserve
                    // callbacks of one carry over into the next.
                    ListPane pane;
                    pane.setText(QString::fromUtf8(initial));
                    fillAside(pane, aside, services);
                    services.pacing.sliceBytes = slice;
                    EXPECT_TRUE(importNamedFile(pane, qs(dir.path("in.txt")), services));
                    EXPECT_EQ(pane.wholeText(), expected.wholeText())
                        << testing::PrintToString(bytes) << " into " << testing::PrintToString(initial)
                        << ", slice " << slice << (aside ? ", filled aside" : "");
                }
            }
        }
    }
    EXPECT_TRUE(services.boxes.empty());
}

// The pane is sized by how much the first slice grew; a file whose later lines
// grow more (lone LFs become CR LF) outgrows that and must still arrive whole.
TEST_F(ImportExport, AFileThatGrowsMoreThanItsFirstSliceArrivesWhole)
{
    // 4096 lines of 8 bytes, already with CR LF, make 32768 bytes that don't grow at all, so the
    // first slice of 4096 bytes foretells no growth.
    std::string bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += "a?id=1\r\n";
    // These 100000 lone LFs each become two bytes. The file has 132768 bytes and the pane must end
    // with 232768, far beyond a size estimated from the first slice.
    bytes += std::string(100000, '\n');
    writeBytes(dir.path("in.txt"), bytes);
    StringLineList expected;
    expected.append(loadTextFile(dir.path("in.txt")));
    services.pacing.sliceBytes = 4096;
    ListPane pane;
    EXPECT_TRUE(importNamedFile(pane, qs(dir.path("in.txt")), services));
    EXPECT_EQ(pane.wholeText().size(), bytes.size() + 100000);
    EXPECT_EQ(pane.wholeText(), expected.wholeText());
}

// The room for the text is asked for once, before the first slice goes in,
// and sized by the whole file as its first slice shows it grow (lone LFs
// become CR LF): no pane grows slice by slice.
TEST_F(ImportExport, AnImportAsksForItsRoomOnceSizedByTheWholeFile)
{
    // A string list that notes the calls to reserve and otherwise behaves as its base class does.
    class Reserving : public StringLineList {
    public:
        void reserve(std::size_t bytes) override
        {
            // Noted before the base class acts, so the second number is the text held at the
            // moment of asking; zero there means that no slice had gone in yet.
            asked.push_back({bytes, textView().size()});
            StringLineList::reserve(bytes);
        }
        std::vector<std::pair<std::size_t, std::size_t>> asked; // bytes, text held then
    };
    std::string bytes;
    // 7 bytes a line in the file and 8 in the pane, as the LF becomes CR LF: 7000 bytes grow to
    // 8000.
    for (int i = 0; i < 1000; ++i)
        bytes += "a?id=1\n";
    writeBytes(dir.path("in.txt"), bytes);
    // Small enough that the file takes many slices, so a pane that asked for room with each slice
    // would show up as more than one call.
    services.pacing.sliceBytes = 512;
    Reserving pane;
    EXPECT_TRUE(importNamedFile(pane, qs(dir.path("in.txt")), services));
    const std::size_t added = pane.textView().size();
    ASSERT_EQ(added, 8000u);
    ASSERT_EQ(pane.asked.size(), 1u);
    EXPECT_EQ(pane.asked[0].second, 0u);
    EXPECT_GE(pane.asked[0].first, added);
    // The estimate may exceed the need by a sixteenth at the most: for 8000 bytes added, the
    // request must lie between 8000 and 8500.
    EXPECT_LE(pane.asked[0].first, added + added / 16);
}

// A cancel, a read error and a lack of memory part-way each take out what the
// import had appended: the pane is as before, to the byte, with the caret where it was.
TEST_F(ImportExport, AnImportStoppedPartWayLeavesThePaneAsItWas)
{
    const std::string name = dir.path("in.txt");
    // The three ways to stop differ in how the import ends. A cancel makes importNamedFile return
    // false with no error, hence the empty outcome; the other two leave it as an exception, which
    // outcomeOf turns into text.
    const struct {
        const char *how;
        std::function<void()> stop;
        std::string outcome;
    } ways[] = {
        {"cancel", [&] { services.activeRun->cancel(); }, ""},
        {"read error", [&] { ASSERT_TRUE(failNextReadOf(name)); },
         "EFOpenError: Cannot open file \"" + name + "\". Input/output error"},
        {"no memory", [] { throw std::bad_alloc(); }, "bad_alloc"},
    };
    services.pacing.eventInterval = std::chrono::milliseconds(0);
    // Each line of the file is 8 bytes with its CR LF, so a slice holds one line and the import
    // has four steps in which to be stopped.
    services.pacing.sliceBytes = 8;
    for (const auto &way : ways) {
        for (const char *initial : {"", "kept", "kept\r\n"}) {
          for (const bool aside : {false, true}) {
            writeBytes(name, "a?id=1\r\nb?id=2\r\nc?id=3\r\nd?id=4\r\n");
            ListPane pane;
            pane.setText(QString::fromUtf8(initial));
            fillAside(pane, aside, services);
            pane.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 1); // the caret stays here
            // The counter belongs to the fixture's services and would otherwise run on from the
            // previous round, so that the stop on the second call never came.
            services.pendingEventCalls = 0;
            services.onPendingEvents = [&] {
                if (services.pendingEventCalls == 2) // once something was appended
                    way.stop();
            };
            // It starts as true so that an exception can be told from a cancel: when the call
            // throws, the assignment doesn't happen and the value stays true, whereas a cancel
            // stores false.
            bool finished = true;
            const std::string outcome = outcomeOf([&] { finished = importNamedFile(pane, qs(name), services); });
            EXPECT_EQ(outcome, way.outcome) << way.how;
            EXPECT_EQ(finished, !way.outcome.empty()) << way.how; // only an error leaves it untouched
            EXPECT_EQ(pane.wholeText(), initial) << way.how;
            // An empty pane has no position 1, so the caret was held at 0 there; with "kept" it
            // stood at 1 and must still do so once the appended text is gone.
            EXPECT_EQ(pane.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), *initial ? 1 : 0) << way.how;
            // The run must be signed off on each way out, exceptions included, or a later event
            // would reach a run that no longer exists.
            EXPECT_EQ(services.activeRun, nullptr);
          }
        }
    }
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(ImportExport, ExportAddsTxtUnlessTheNameEndsInIt)
{
    StringLineList pane("line");
    int n = 0;
    for (const TxtNameCase &c : kTxtNameCases) {
        // A folder of its own for each case lets the check demand exactly one entry, and keeps a
        // file written by one case from bringing up the overwrite question in another.
        const std::string folder = dir.path("case" + std::to_string(++n));
        ::mkdir(folder.c_str(), 0755);
        services.dialogAnswers = {qs(folder + "/" + c.chosen)};
        ExportTextFile(pane, services);
        EXPECT_EQ(folderEntries(folder), Names{c.written}) << c.chosen;
        // The pane's text has no final break, and the export adds none.
        EXPECT_EQ(readBytes(folder + "/" + c.written), "line") << c.chosen;
    }
    // One success message per case and nothing else, so no case led to a question.
    EXPECT_EQ(boxTexts(), std::vector<QString>(std::size(kTxtNameCases), kExported));
}

TEST_F(ImportExport, TheExistenceTestAndTheQuestionConcernTheExtendedName)
{
    StringLineList pane("new text");

    // A file "new" plays no part: no question, new.txt is written beside it.
    writeBytes(dir.path("new"), "untouched");
    exportAs(pane, "new");
    EXPECT_EQ(readBytes(dir.path("new")), "untouched");
    EXPECT_EQ(readBytes(dir.path("new.txt")), "new text");
    EXPECT_EQ(boxTexts(), std::vector<QString>{kExported});

    // Now new.txt exists, and the question is about it.
    services.boxes.clear();
    services.boxAnswers = {Answer::No};
    writeBytes(dir.path("new.txt"), "old");
    exportAs(pane, "new");
    // One box in all: after a No the export ends silently, with neither a success nor a failure
    // message.
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, kOverwrite);
    EXPECT_EQ(services.boxes[0].caption, kTip);
    EXPECT_EQ(services.boxes[0].kind, Kind::Question);
    EXPECT_EQ(readBytes(dir.path("new.txt")), "old");

    // A folder named like the extended name is no file: no question, and the
    // write fails on it.
    services.boxes.clear();
    ::mkdir(dir.path("box.txt").c_str(), 0755);
    exportAs(pane, "box");
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text,
              failureText("Cannot create file \"" + dir.path("box.txt") + "\". Is a directory"));
    EXPECT_EQ(services.boxes[0].kind, Kind::Information);
    EXPECT_EQ(folderEntries(dir.path("box.txt")), Names{});
}

TEST_F(ImportExport, YesReplacesTheOldFileWholeAndKeepsItsPermissions)
{
    const std::string target = dir.path("old.txt");
    // Longer than the new text, so that a tail of the old content would show if the file were only
    // written over from its start.
    writeBytes(target, "a much longer old content\r\nwith a second line\r\n");
    ::chmod(target.c_str(), 0640);
    StringLineList pane;
    // Appending, unlike passing the text to the constructor, finishes the line with CR LF, hence
    // "short\r\n" in the file.
    pane.append("short");
    services.boxAnswers = {Answer::Yes};
    exportAs(pane, "old.txt");

    EXPECT_EQ(readBytes(target), "short\r\n");
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{kOverwrite, kExported}));
    // The folder holds the target alone, so nothing made on the way to replacing it may stay
    // behind.
    EXPECT_EQ(folderEntries(dir.path()), Names{"old.txt"});
}

TEST_F(ImportExport, ExportWritesThePaneByteForByteIntoNewFolders)
{
    const struct {
        const char *what;
        std::vector<std::string> appends;
        std::string name;
        std::string bytes;
    } cases[] = {
        {"two appended lines", {"a", "b"}, "one/two/three/ab.txt", "a\r\nb\r\n"},
        {"an empty pane", {}, "empty.txt", ""},
        {"a typed last line", {"x\r\ny\xff"}, "typed.txt", "x\r\ny\xff\r\n"},
    };
    for (const auto &c : cases) {
        StringLineList pane;
        for (const auto &text : c.appends)
            pane.append(text);
        services.boxes.clear();
        exportAs(pane, c.name);
        // Checked apart from the contents, because for the empty pane an empty file must really
        // exist.
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path(c.name))) << c.what;
        EXPECT_EQ(readBytes(dir.path(c.name)), c.bytes) << c.what;
        EXPECT_EQ(boxTexts(), std::vector<QString>{kExported}) << c.what;
    }
}

TEST_F(ImportExport, AFileWhereAFolderShouldBeGivesTheCreateError)
{
    writeBytes(dir.path("file"), "x");
    StringLineList pane("a");
    // A parent of the target is a regular file, so the folder "sub" can't be made. The error still
    // names the full target rather than the part of the path that failed.
    exportAs(pane, "file/sub/out.txt");
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text,
              failureText("Cannot create file \"" + dir.path("file/sub/out.txt") + "\". Not a directory"));
    EXPECT_EQ(services.boxes[0].caption, kTip);
    EXPECT_EQ(services.boxes[0].kind, Kind::Information);
    EXPECT_EQ(readBytes(dir.path("file")), "x");
}

// Caps the size of files this process writes, with SIGXFSZ ignored, for the
// life of the object; only the soft limit moves, so it can be raised again.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // A write beyond the limit sends SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, so it has to be ignored before the
        // limit is set.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the old limit and handler at the end of its own life, while the first
    // object still relied on them.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    // Tells whether the limit took effect; without it a test could pass or fail for the wrong
    // reason.
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

TEST_F(ImportExport, AShortWriteShowsTheWriteErrorAndKeepsTheOldFile)
{
    const std::string target = dir.path("old.txt");
    writeBytes(target, "the old content");
    // 100 bytes against a limit of 10, so the file can be created but not written in full.
    StringLineList pane(std::string(100, 'n'));
    services.boxAnswers = {Answer::Yes};
    bool limited = false;
    {
        FileSizeLimit limit(10);
        // Carried out of the block, because a failed assertion inside it would print while output
        // to a file is still capped.
        limited = limit.isSet();
        exportAs(pane, "old.txt"); // nothing printed while the limit holds
    }
    ASSERT_TRUE(limited);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{kOverwrite, failureText("Stream write error")}));
    EXPECT_EQ(services.boxes[1].kind, Kind::Information);
    EXPECT_EQ(readBytes(target), "the old content");
    EXPECT_EQ(folderEntries(dir.path()), Names{"old.txt"});
}

TEST_F(ImportExport, AFolderWithoutWriteRightsTakesNoNewFileButAWritableOneInPlace)
{
    // The folder ends up with mode 0555: an ordinary user can look names up in it but can't
    // create, rename or remove any. A file in it can then only be changed by writing to it
    // directly, which works where the file's own mode allows it.
    const std::string locked = dir.path("locked");
    ::mkdir(locked.c_str(), 0755);
    writeBytes(locked + "/readonly.txt", "old, read-only");
    writeBytes(locked + "/writable.txt", "old, writable by anyone");
    ::chmod((locked + "/writable.txt").c_str(), 0666);
    ::chmod(locked.c_str(), 0555);

    const struct {
        const char *name;
        std::string shown; // the boxes' texts, each followed by "|"
    } cases[] = {
        {"readonly.txt", (kOverwrite + "|").toStdString() +
                             failureText("Cannot create file \"" + locked + "/readonly.txt\". Permission denied")
                                 .toStdString() + "|"},
        {"writable.txt", (kOverwrite + "|" + kExported + "|").toStdString()},
        {"new.txt",
         failureText("Cannot create file \"" + locked + "/new.txt\". Permission denied").toStdString() + "|"},
    };
    for (const auto &c : cases) {
        const std::string target = locked + "/" + c.name;
        // Root writes anywhere; the export runs as an ordinary user.
        const std::string shown = asOrdinaryUser([&] {
            // The boxes are recorded in the child's memory, so their texts are joined into the
            // string that comes back.
            ScriptedServices user; // answers Yes to the question
            user.dialogAnswers = {qs(target)};
            StringLineList pane("new text");
            ExportTextFile(pane, user);
            std::string texts;
            for (const auto &box : user.boxes)
                texts += box.text.toStdString() + "|";
            return texts;
        });
        // Compared before the expectation, so that a system where the rights can't be dropped
        // skips the test instead of failing it.
        if (shown == "setup failed")
            GTEST_SKIP() << "cannot become an ordinary user to lose the right to write";
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    EXPECT_EQ(readBytes(locked + "/readonly.txt"), "old, read-only");
    EXPECT_EQ(readBytes(locked + "/writable.txt"), "new text");
    EXPECT_EQ(folderEntries(locked), (Names{"readonly.txt", "writable.txt"}));
}

TEST_F(ImportExport, AnExportFollowsALinkToNothingYetAndRefusesAPipeNobodyReads)
{
    // The link's target is relative and so is looked up in the link's own folder; it doesn't exist
    // until the export makes it there.
    ASSERT_EQ(::symlink("made.txt", dir.path("link.txt").c_str()), 0);
    // Opening a pipe for writing waits until someone reads from it, unless it is opened without
    // blocking; then it fails at once with "No such device or address", the reason expected below.
    ASSERT_EQ(::mkfifo(dir.path("pipe.txt").c_str(), 0600), 0);
    const struct {
        const char *name;
        // Neither case lists the overwrite question: a link that leads nowhere and a pipe both
        // count as no existing file.
        std::string shown;
    } cases[] = {
        {"link.txt", kExported.toStdString() + "|"},
        {"pipe.txt",
         failureText("Cannot create file \"" + dir.path("pipe.txt") + "\". No such device or address").toStdString() +
             "|"},
    };
    for (const auto &c : cases) {
        // In a child with an alarm set: an export that waits for a reader
        // fails the test instead of holding it.
        const std::string shown = runInChild([] { return ::alarm(10) == 0; }, [&] {
            StringLineList pane("new text");
            exportAs(pane, c.name);
            std::string texts;
            for (const auto &box : services.boxes)
                texts += box.text.toStdString() + "|";
            return texts;
        });
        EXPECT_EQ(shown, c.shown) << c.name;
    }
    EXPECT_EQ(readBytes(dir.path("made.txt")), "new text");
    // The text went through the link into made.txt, and the link itself wasn't replaced by a file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link.txt")));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path("pipe.txt")));
    EXPECT_EQ(folderEntries(dir.path()), (Names{"link.txt", "made.txt", "pipe.txt"}));
}

TEST_F(ImportExport, AFullDiskShowsTheWriteErrorAndKeepsTheOldFile)
{
    const std::string disk = dir.path("disk");
    SmallTmpfs tmpfs(disk, "64k");
    if (!tmpfs.mounted())
        GTEST_SKIP() << tmpfs.reason();
    writeBytes(disk + "/old.txt", "the old content");
    // 200 KiB can't fit on a disk of 64 KiB, so the write runs out of room after the file has been
    // opened.
    StringLineList pane(std::string(200 * 1024, 'n'));
    services.boxAnswers = {Answer::Yes};
    exportAs(pane, "disk/old.txt");

    EXPECT_EQ(boxTexts(), (std::vector<QString>{kOverwrite, failureText("Stream write error")}));
    EXPECT_EQ(services.boxes.back().kind, Kind::Information);
    EXPECT_EQ(readBytes(disk + "/old.txt"), "the old content");
    EXPECT_EQ(folderEntries(disk), Names{"old.txt"});
}

TEST_F(ImportExport, ImportExtractExportRoundTrip)
{
    StringLineList latest, previous, result;
    // Six lines come in: "k?id=1" twice, an empty one from the CR before CR LF, "\xff?id=2", "no
    // key" and "last", where the zero byte ends the text. All six reach the result, as the
    // extraction drops neither repeated lines nor those without a key.
    importBytes(latest, bytesOf("k?id=1\nk?id=1\r\r\n\xff?id=2\rno key\r\nlast\0ignored\r\n"));
    previous.append("p?id=9"); // no line with an empty key, so every latest line is new
    ASSERT_TRUE(extractNewAddresses(latest, previous, result));
    exportAs(result, "result.txt");
    EXPECT_EQ(readBytes(dir.path("result.txt")), "k?id=1\r\nk?id=1\r\n\r\n\xff?id=2\r\nno key\r\nlast\r\n");
}

// Where the dialogs open, with the home folder and the folder Qt's dialog
// keeps from an earlier run set by the test.
class StartFolders : public ImportExport {
protected:
    // HOME is saved in the initialiser, before the body replaces it for the length of the test.
    StartFolders() : m_home(qgetenv("HOME"))
    {
        std::filesystem::create_directories(dir.path("home/Documents"));
        qputenv("HOME", dir.path("home").c_str());
        // A folder that doesn't exist stands for nothing remembered, and displaces whatever an
        // earlier dialog stored.
        qtRemembers(dir.path("gone"));
    }
    ~StartFolders() override { qputenv("HOME", m_home); }

    // Writes the setting in which Qt's file dialog keeps the last folder it visited; Qt stores it
    // as a URL, so a plain path is converted first.
    static void qtRemembers(const std::string &folder)
    {
        QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
            .setValue(QStringLiteral("FileDialog/lastVisited"), QUrl::fromLocalFile(qs(folder)).toString());
    }

    // Where the next dialog of `mode` opens; it is cancelled.
    QString opensIn(QFileDialog::AcceptMode mode)
    {
        StringLineList pane("text");
        // With no answer queued the scripted dialog is cancelled, so asking where it opens neither
        // changes a file nor shows a box.
        services.dialogAnswers.clear();
        if (mode == QFileDialog::AcceptOpen)
            ImportTextFile(pane, services);
        else
            ExportTextFile(pane, services);
        return services.dialogs.back().folder;
    }

private:
    QByteArray m_home;
};

TEST_F(StartFolders, WithNothingRememberedTheDialogsOpenInTheDocumentsElseTheHomeFolder)
{
    EXPECT_EQ(opensIn(QFileDialog::AcceptOpen), qs(dir.path("home/Documents")));
    // Qt keeps the folder its dialog showed, for the next run.
    EXPECT_EQ(folderQtFileDialogRemembers(), qs(dir.path("home/Documents")));

    std::filesystem::remove(dir.path("home/Documents"));
    // The dialog above left its own folder in Qt's setting, so the setting has to be put back to a
    // missing folder before the next step.
    qtRemembers(dir.path("gone"));
    EXPECT_EQ(opensIn(QFileDialog::AcceptSave), qs(dir.path("home")));

    // What Qt kept from an earlier run comes first.
    std::filesystem::create_directories(dir.path("earlier"));
    qtRemembers(dir.path("earlier"));
    EXPECT_EQ(opensIn(QFileDialog::AcceptOpen), qs(dir.path("earlier")));
    EXPECT_TRUE(services.boxes.empty());
}

TEST_F(StartFolders, EachDialogOpensWhereItWasLastUsedElseWhereTheOtherWas)
{
    std::filesystem::create_directories(dir.path("in"));
    writeBytes(dir.path("in/latest.txt"), "a\n");
    StringLineList pane;
    services.dialogAnswers = {qs(dir.path("in/latest.txt"))};
    ImportTextFile(pane, services);
    EXPECT_EQ(services.dialogs.back().folder, qs(dir.path("home/Documents")));
    // Qt's setting now names a folder other than "in", so the next two checks show that the
    // program's own memory comes before Qt's.
    qtRemembers(dir.path("home"));
    EXPECT_EQ(opensIn(QFileDialog::AcceptOpen), qs(dir.path("in")));
    // No export has been made yet, so the save dialog borrows the folder of the import.
    EXPECT_EQ(opensIn(QFileDialog::AcceptSave), qs(dir.path("in")));

    // An export into folders it makes; a missing file chosen counts too.
    services.dialogAnswers = {qs(dir.path("out/new/result"))};
    ExportTextFile(pane, services);
    services.dialogAnswers = {qs(dir.path("other/none.txt"))};
    std::filesystem::create_directories(dir.path("other"));
    ImportTextFile(pane, services);
    EXPECT_EQ(opensIn(QFileDialog::AcceptSave), qs(dir.path("out/new")));
    EXPECT_EQ(opensIn(QFileDialog::AcceptOpen), qs(dir.path("other")));
    EXPECT_EQ(boxTexts(), (std::vector<QString>{kExported, kMissing}));
    EXPECT_EQ(readBytes(dir.path("out/new/result.txt")), "a\r\n");

    // A folder gone since: the other dialog's folder.
    std::filesystem::remove_all(dir.path("other"));
    EXPECT_EQ(opensIn(QFileDialog::AcceptOpen), qs(dir.path("out/new")));
}

// The real dialogs: the file dialog is shown and driven; message boxes stay
// scripted.
class RealDialogs : public ScriptedServices {
public:
    // The qualified call passes over the scripted version and runs the real dialog, while the
    // boxes are still recorded by the scripted class.
    bool execFileDialog(QFileDialog &dialog) override { return AppServices::execFileDialog(dialog); }
};

QStringList comboTexts(QFileDialog &dialog)
{
    QStringList texts;
    if (QComboBox *combo = typeBoxOf(dialog))
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    return texts;
}

// The names the dialog lists, once its folder has been read.
QStringList listedNames(QFileDialog &dialog)
{
    // The listing is filled in while events run, so callers poll this function until it gives what
    // they expect. Without a list view the result is empty.
    QListView *view = fileListOf(dialog);
    QStringList names;
    if (!view)
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    // Sorted by character code, whatever order the view shows. Capitals come before small letters,
    // so the expected lists have "B.TXT" ahead of "a.txt".
    names.sort();
    return names;
}

// Notes which files in one folder are opened, through inotify; the folder's own
// listing is left out.
class OpenWatch {
public:
    // Without IN_NONBLOCK the read in opened() would wait for a further event once the queue is
    // empty, instead of returning and ending the loop.
    explicit OpenWatch(const std::string &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN) >= 0;
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool watching() const { return m_watching; }

    // The names of the files opened since the last call, in order.
    Names opened()
    {
        Names names;
        // The kernel writes inotify_event records into this buffer, so it must have their
        // alignment for the cast below to be valid.
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // An event on the watched folder itself carries no name, so its len is 0; opening
                // a subfolder sets IN_ISDIR. Both are passed over.
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    names.emplace_back(event->name);
                // Records vary in length: len counts the name with its padding and comes on top of
                // the fixed part.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
    bool m_watching = false;
};

// Asks the dialog's list for what a view draws for each file: its icon and,
// in the detail view, its type.
void askForIconsAndTypes(QFileDialog &dialog)
{
    QListView *view = fileListOf(dialog);
    if (!view)
        return;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        // Column 2 of Qt's file model is the type. The values are thrown away, since asking for
        // them is what could make the model look into a file.
        const QModelIndex name = view->model()->index(row, 0, root);
        (void)name.data(Qt::DecorationRole);
        (void)name.siblingAtColumn(2).data(Qt::DisplayRole);
    }
}

TEST(RealFileDialog, ListingAFolderOpensNoneOfItsFiles)
{
    // Guessing a file's type from its contents would open it, and a file such
    // as /proc/kmsg never answers: the dialog would hang the program.
    TempDir dir;
    const QStringList names = {"latest", "new.txt", "previous.list"}; // Qt knows the type of .txt alone
    for (const QString &name : names)
        writeBytes(dir.path(name.toStdString()), "https://item.example.com/item.htm?id=1\r\n");
    // Created after the files are written, so that the opening done by writeBytes isn't counted.
    OpenWatch watch(dir.path());
    ASSERT_TRUE(watch.watching());
    RealDialogs services;
    StringLineList pane("text");
    int listed = 0;
    auto look = [&](QFileDialog &dialog) {
        dialog.setViewMode(QFileDialog::Detail);
        // Two of the three names don't end in ".txt" and wouldn't be listed under the first
        // filter.
        dialog.selectNameFilter(dialog.nameFilters().value(1)); // all files
        dialog.setDirectory(qs(dir.path()));
        if (QTest::qWaitFor([&] { return listedNames(dialog) == names; }))
            ++listed;
        askForIconsAndTypes(dialog);
        dialog.reject();
    };
    // Registered before the call, which doesn't return until its dialog is closed; the callback
    // closes it with reject().
    whenModalShows<QFileDialog>(look);
    ImportTextFile(pane, services);
    whenModalShows<QFileDialog>(look);
    ExportTextFile(pane, services);

    // Guards the next check: a dialog that listed nothing would open no file either.
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(watch.opened(), Names{});
}

// The type column names a folder in the language of Qt's other texts.
TEST(RealFileDialog, AFolderIsNamedInTheSystemsLanguage)
{
    auto &app = *static_cast<QApplication *>(qApp);
    QTranslator *chinese = installQtTranslation(app, QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_NE(chinese, nullptr);
    TempDir dir;
    ::mkdir(dir.path("资料").c_str(), 0755);
    RealDialogs services;
    StringLineList pane;
    QString type;
    whenModalShows<QFileDialog>([&](QFileDialog &dialog) {
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setDirectory(qs(dir.path()));
        QTest::qWaitFor([&] { return listedNames(dialog) == QStringList{QStringLiteral("资料")}; });
        QListView *view = fileListOf(dialog);
        if (view)
            type = view->model()->index(0, 2, view->rootIndex()).data(Qt::DisplayRole).toString();
        dialog.reject();
    });
    ImportTextFile(pane, services);
    // Taken out before anything is checked, so that later tests in this process see Qt's texts
    // untranslated again.
    QCoreApplication::removeTranslator(chinese);
    delete chinese;
    EXPECT_EQ(type, QStringLiteral("文件夹"));
}

TEST(RealFileDialog, ImportTakesATypedName)
{
    TempDir dir;
    writeBytes(dir.path("in.txt"), "a\nb");
    RealDialogs services;
    StringLineList pane;
    QStringList shownFilters;
    whenModalShows<QFileDialog>([&](QFileDialog &dialog) {
        shownFilters = comboTexts(dialog);
        QLineEdit *edit = nameFieldOf(dialog);
        // As for a user, the name field has the focus: Qt's dialog follows the
        // typed path in its list only then.
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog);
        edit->setFocus();
        QTest::keyClicks(edit, qs(dir.path("in.txt")));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ImportTextFile(pane, services);

    // What the user sees once the trailing pattern is hidden: the bracketed part left over belongs
    // to the name of the filter.
    EXPECT_EQ(shownFilters, QStringList({QStringLiteral("文本文档(*.txt)"), QStringLiteral("所有文件")}));
    EXPECT_EQ(pane.wholeText(), "a\r\nb\r\n");
    EXPECT_TRUE(services.boxes.empty());
}

TEST(RealFileDialog, AllFilesListsNamesWithAndWithoutADot)
{
    TempDir dir;
    for (const char *name : {"a.txt", "B.TXT", "c.doc", "nodot"})
        writeBytes(dir.path(name), "x");
    RealDialogs services;
    StringLineList pane;
    QStringList textFiles, allFiles;
    whenModalShows<QFileDialog>([&](QFileDialog &dialog) {
        dialog.setDirectory(qs(dir.path()));
        const QStringList four = {"B.TXT", "a.txt", "c.doc", "nodot"};
        (void)QTest::qWaitFor([&] { return listedNames(dialog).size() == 2; });
        textFiles = listedNames(dialog);
        // Down moves the type box from the text filter to the one for all files, and the list is
        // then filled anew.
        QTest::keyClick(typeBoxOf(dialog), Qt::Key_Down);
        (void)QTest::qWaitFor([&] { return listedNames(dialog) == four; });
        allFiles = listedNames(dialog);
        dialog.reject();
    });
    ImportTextFile(pane, services);

    // The text filter takes "B.TXT" as well, so the pattern "*.txt" is matched without regard to
    // case.
    EXPECT_EQ(textFiles, QStringList({"B.TXT", "a.txt"}));
    EXPECT_EQ(allFiles, QStringList({"B.TXT", "a.txt", "c.doc", "nodot"}));
    EXPECT_EQ(pane.wholeText(), "");
}

TEST(RealFileDialog, ExportTakesANameInNewFoldersAndTheFilterLeavesItAlone)
{
    TempDir dir;
    RealDialogs services;
    StringLineList pane("text");
    QStringList shownFilters;
    QString nameAfterFilterChanges;
    whenModalShows<QFileDialog>([&](QFileDialog &dialog) {
        dialog.setDirectory(qs(dir.path()));
        shownFilters = comboTexts(dialog);
        QLineEdit *edit = nameFieldOf(dialog);
        QComboBox *combo = typeBoxOf(dialog);
        // A relative name, which is taken from the folder set above; neither "new" nor "folder"
        // exists yet.
        QTest::keyClicks(edit, QStringLiteral("new/folder/name.doc"));
        // Down and Up choose the other filter and come back, which gives the dialog two chances to
        // alter the suffix of the typed name.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Up);
        nameAfterFilterChanges = edit->text();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ExportTextFile(pane, services);

    EXPECT_EQ(shownFilters, QStringList({QStringLiteral("文本文档 (*.txt)"), QStringLiteral("所有文件(*.*)")}));
    EXPECT_EQ(nameAfterFilterChanges, "new/folder/name.doc");
    // The suffix ".doc" stays and ".txt" is added after it, since the name doesn't end in ".txt".
    EXPECT_EQ(readBytes(dir.path("new/folder/name.doc.txt")), "text");
    EXPECT_EQ(services.boxes.size(), 1u);
}

} // namespace
