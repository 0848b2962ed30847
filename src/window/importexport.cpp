#include "window/importexport.h"

#include "core/linelist.h"
#include "textfiles/errors.h"
#include "textfiles/filenames.h"
#include "textfiles/filereader.h"
#include "textfiles/safewriter.h"
#include "window/appservices.h"
#include "window/aside.h"
#include "window/qtfiledialog.h"
#include "window/runprogress.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <optional>
#include <string>

namespace {

const QString &tipCaption()
{
    static const QString caption = QStringLiteral("提示");
    return caption;
}

// A filter entry that shows `description` and lists `pattern`. Qt takes an
// entry's patterns from its last parentheses only and, with
// HideNameFilterDetails, shows the text in front of them, so the pattern goes
// last in parentheses of its own. Qt trims a blank that ends the description.
QString filterEntry(const char *description, const char *pattern)
{
    return QString::fromUtf8(description) + QStringLiteral(" (") + QLatin1String(pattern) + QLatin1Char(')');
}

// "*" lists every file, with or without a dot, as "*.*" does in the dialogs
// these texts come from; Qt's "*.*" would hide files without one.
QStringList openFilters()
{
    return {filterEntry("文本文档(*.txt)", "*.txt"), filterEntry("所有文件 ", "*")};
}

QStringList saveFilters()
{
    return {filterEntry("文本文档 (*.txt)", "*.txt"), filterEntry("所有文件(*.*) ", "*")};
}

// Icons and type names for the dialogs' lists, from each entry's kind and
// name alone. Qt's own provider guesses both from a file's first bytes, and a
// file such as /proc/kmsg makes its reader wait until the kernel logs something:
// typing /proc into a dialog hung the program.
class KindIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }

    QString type(const QFileInfo &info) const override
    {
        // Qt names folders, drives and other kinds without reading them, but
        // asks its catalogues under a context they lack in this Qt, so that
        // "Folder" stayed English on a Chinese system; the file dialog's own
        // context has these words.
        if (!info.isFile())
            return QCoreApplication::translate("QFileDialog", QFileIconProvider::type(info).toUtf8().constData());
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }
};

// Shows a file dialog for one name, which need not exist, and returns it as a
// full path, or nothing when the user cancels. The dialog opens where one of
// its mode was last used. The dialog is gone on return.
std::optional<QString> chooseName(AppServices &services, QFileDialog::AcceptMode mode, const QStringList &filters)
{
    KindIconProvider icons; // outlives the dialog
    QFileDialog dialog;
    dialog.setIconProvider(&icons);
    // Qt's own dialog everywhere, so that the filters and the missing-file
    // handling behave the same on every desktop; the commands ask about
    // replacing files themselves.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                      QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (mode == QFileDialog::AcceptSave)
        keepTypedNameWhenFilterChanges(dialog);
    dialog.setDirectory(services.dialogFolders.startFolder(mode));
    if (!services.execFileDialog(dialog))
        return std::nullopt;
    const QString name = dialog.selectedFiles().value(0);
    services.dialogFolders.used(mode, name);
    return name;
}

// Names are UTF-8 inside the program on every system, as the file layer
// takes them; QFile::encodeName would give the ANSI code page's bytes on
// Windows, where a Chinese name then named another file, or none.
std::string localName(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Writes the pane's text to `name` through a safe write, a slice at a time
// with pending events handled in between. Each slice is written, and the file
// made durable, on another thread while the window handles its events: a
// write waits whenever the system holds too much unwritten data, and making
// the file durable waits on the disk, for a good part of a second with a large
// file. The text is read in place: the window stays locked meanwhile, since
// any edit would move it. The progress box is gone on return.
void writeInSlices(const std::string &name, const LineList &pane, AppServices &services)
{
    RunProgress progress(services, RunProgress::Step::Export);
    // A folder that cannot be created shows up as the create error below,
    // which names the file.
    createFolders(folderPart(name));
    SafeFileWriter writer(name);
    const std::string_view text = pane.textView();
    const std::size_t slice = std::max<std::size_t>(services.pacing.sliceBytes, 1);
    for (std::size_t done = 0; done < text.size();) {
        const std::string_view piece = text.substr(done, slice);
        runAside([&writer, piece] { writer.write(piece); }, [&] { progress.pace(done, text.size()); });
        done += piece.size();
        progress.pace(done, text.size());
    }
    runAside([&writer] { writer.commit(); }, [&] { progress.pace(text.size(), text.size()); });
}

// The bytes a file of `fileBytes` adds to a pane. Lines that end in a lone LF
// or CR gain a byte each, as CR LF; the first slice, `sliceBytes` made of
// `readBytes` of the file, shows how much, and a little more is kept for a
// file whose later lines are shorter. Asking for too little costs only speed:
// the pane then grows its buffer, copying what it holds.
std::size_t expectedTextBytes(std::uint64_t fileBytes, std::size_t sliceBytes, std::uint64_t readBytes)
{
    const double growth =
        readBytes > 0 ? std::max(1.0, static_cast<double>(sliceBytes) / static_cast<double>(readBytes)) : 1.0;
    return static_cast<std::size_t>(static_cast<double>(fileBytes) * growth) +
           static_cast<std::size_t>(fileBytes / 64) + 64;
}

} // namespace

void ImportTextFile(LineList &pane, AppServices &services)
{
    const std::optional<QString> name = chooseName(services, QFileDialog::AcceptOpen, openFilters());
    if (name)
        importNamedFile(pane, *name, services);
}

bool importNamedFile(LineList &pane, const QString &name, AppServices &services)
{
    const std::string path = localName(name);
    if (!fileExists(path)) {
        services.messageBox(QStringLiteral("文件不存在，请重新选择！"), tipCaption(),
                            AppServices::BoxKind::Information);
        return true;
    }
    RunProgress progress(services, RunProgress::Step::Import);
    FileReader reader(path);
    // The box, should it show while the first slice is read, counts the
    // file's bytes from the start.
    progress.setDone(0, reader.expectedSize());
    // The text goes into the pane slice by slice, so that the window repaints
    // in between and no second copy of it is held; a cancel or a failure takes
    // the slices out again, as the append does when it is left unfinished.
    PiecewiseAppend append(pane);
    const std::size_t sliceBytes = services.pacing.sliceBytes;
    TextSlices slices(reader, append.breakAfter(), sliceBytes, std::min(sliceBytes, kReadBlockBytes));
    bool reserved = false;
    while (slices.next()) {
        if (!reserved) {
            // Sized once real lines arrive, so that a huge file whose text
            // ends at its first bytes asks for no memory.
            reserved = true;
            pane.reserve(expectedTextBytes(reader.expectedSize(), slices.slice().size(), reader.bytesRead()));
        }
        append.add(slices.slice());
        if (!progress.pace(reader.bytesRead(), reader.expectedSize()))
            return false;
    }
    append.finish();
    return true;
}

void ExportTextFile(LineList &pane, AppServices &services)
{
    std::string failure;
    try {
        const std::optional<QString> chosen = chooseName(services, QFileDialog::AcceptSave, saveFilters());
        if (!chosen)
            return;
        const std::string name = withTxtExtension(localName(*chosen));
        if (fileExists(name) &&
            services.messageBox(QStringLiteral("文件已存在，是否覆盖?"), tipCaption(),
                                AppServices::BoxKind::Question) != AppServices::BoxAnswer::Yes)
            return;
        writeInSlices(name, pane, services);
        services.messageBox(QStringLiteral("导出成功！"), tipCaption(), AppServices::BoxKind::Information);
        return;
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    const std::string text = "导出失败！原因：" + failure + "\r\n请重试，仍有问题请联系软件开发商！";
    services.messageBox(QString::fromStdString(text), tipCaption(), AppServices::BoxKind::Information);
}
