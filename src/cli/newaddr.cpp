#include "cli/newaddr.h"

#include "core/addressjudge.h"
#include "core/extraction.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "textfiles/errors.h"
#include "textfiles/filenames.h"
#include "textfiles/filereader.h"
#include "textfiles/lineblocks.h"
#include "textfiles/safewriter.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr std::size_t kOutputBufferBytes = 1024 * 1024;
const char kStdinName[] = "标准输入";

const char kHelp[] =
    "用法：newaddr [选项] 最新文件 上次文件...\n"
    "\n"
    "找出新的宝贝地址：最新文件中，宝贝编号（每个 \"id=\" 后面紧跟的数字，依次连接）\n"
    "与上次文件中任何一行都不相同的行，按原来的顺序原样输出，每行以 CR LF 结尾。\n"
    "可以给多个上次文件，它们的宝贝编号合在一起比较；空的上次文件不增加任何行。\n"
    "文件按行读取：CR LF、单独的 CR 或 LF 都结束一行，遇到零字节时文件内容结束。\n"
    "文件名写成 - 表示标准输入（所有文件中只能有一个是 -）。\n"
    "\n"
    "选项：\n"
    "  -o, --output 文件  把结果写入该文件（名字原样使用，缺少的文件夹会自动创建；\n"
    "                     写入失败时原有文件保持不变）。不给此选项时写到标准输出\n"
    "      --lf           每行只以 LF 结尾（不要 CR），便于 grep、while read 等工具处理\n"
    "      --unique       最新文件中宝贝编号相同的行只输出第一行，后面的都算作重复；\n"
    "                     没有宝贝编号的行，编号都算作空，彼此相同\n"
    "      --code-page 编号\n"
    "                     文件文字的代码页：936（GBK）或 65001（UTF-8）；默认为系统的\n"
    "                     代码页。GBK 中双字节字符的第二个字节不会当作 \"i\" 或 \"d\"\n"
    "  -q, --quiet        不显示统计信息\n"
    "  -h, --help         显示本帮助后退出\n"
    "      --version      显示版本号后退出\n"
    "\n"
    "例：newaddr today.txt history/*.txt -o new.txt\n"
    "    把今天的下载与 history 文件夹中以前的所有下载比较，新的宝贝地址写入 new.txt。\n"
    "\n"
    "统计信息与窗口中的提示相同，写到标准错误；上次下载的数目是所有上次文件的行数之和。\n"
    "退出码：0 成功（不论有没有新的宝贝地址）；1 文件无法读取或写入；2 用法错误。\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure with the message already worded for the user.
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string latest;
    std::vector<std::string> previous;
    std::optional<std::string> output;
    bool quiet = false;
    bool lf = false;
    bool unique = false;
    bool help = false;
    bool version = false;
    CodePage codePage{platform::ansiCodePage()};
};

// The options that take no value; nullptr for any other argument.
bool *switchFor(Options &options, const std::string &arg)
{
    if (arg == "-q" || arg == "--quiet")
        return &options.quiet;
    if (arg == "--lf")
        return &options.lf;
    if (arg == "--unique")
        return &options.unique;
    return nullptr;
}

void setOutput(Options &options, const std::string &option, const std::string &name)
{
    if (options.output)
        throw UsageError("选项 " + option + " 只能给一次");
    if (name.empty())
        throw UsageError("选项 " + option + " 的文件名不能为空");
    options.output = name;
}

// The code pages whose rules the key scan knows, by their numbers.
void setCodePage(Options &options, const std::string &number)
{
    for (const CodePage known : {codepage::kGbk, codepage::kUtf8}) {
        if (number == std::to_string(known.number)) {
            options.codePage = known;
            return;
        }
    }
    throw UsageError("不支持的代码页：" + number + "（可用 936 或 65001）");
}

// The latest file, then one or more previous files; standard input can be read
// only once. An empty name would stand for the current folder.
void setFiles(Options &options, const std::vector<std::string> &files)
{
    if (std::find(files.begin(), files.end(), "") != files.end())
        throw UsageError("文件名不能为空");
    if (files.size() < 2)
        throw UsageError(files.empty() ? "缺少最新文件和上次文件" : "缺少上次文件");
    if (std::count(files.begin(), files.end(), "-") > 1)
        throw UsageError("只能有一个文件是标准输入（-）");
    options.latest = files[0];
    options.previous.assign(files.begin() + 1, files.end());
}

Options parseArguments(const std::vector<std::string> &args)
{
    Options options;
    std::vector<std::string> files;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        } else if (arg == "--version") {
            options.version = true;
            return options;
        } else if (bool *on = switchFor(options, arg)) {
            *on = true;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 == args.size())
                throw UsageError("选项 " + arg + " 后面缺少文件名");
            setOutput(options, arg, args[++i]);
        } else if (arg.compare(0, 9, "--output=") == 0) {
            setOutput(options, "--output", arg.substr(9));
        } else if (arg == "--code-page") {
            if (i + 1 == args.size())
                throw UsageError("选项 " + arg + " 后面缺少代码页编号");
            setCodePage(options, args[++i]);
        } else if (arg.compare(0, 12, "--code-page=") == 0) {
            setCodePage(options, arg.substr(12));
        } else {
            throw UsageError("不认识的选项：" + arg);
        }
    }
    setFiles(options, files);
    return options;
}

// The message for a failed write into the -o file, naming the file and the cause.
RunError fileWriteError(const std::string &fileName, const SafeFileWriter &file)
{
    return RunError("写入文件 \"" + fileName + "\" 失败：" + systemCause(file.failure()));
}

std::unique_ptr<FileReader> openInput(const std::string &name, int stdinFd)
{
    if (name == "-")
        return std::make_unique<FileReader>(stdinFd, kStdinName);
    return std::make_unique<FileReader>(name);
}

// Collects output lines and hands them on in large writes, to the safe writer
// of -o or straight to standard output.
class Output {
public:
    Output(SafeFileWriter *file, std::string fileName, int fd, std::string_view lineEnd)
        : m_file(file), m_fileName(std::move(fileName)), m_fd(fd), m_lineEnd(lineEnd)
    {
        m_buffer.reserve(kOutputBufferBytes + 4096);
    }

    void line(std::string_view text)
    {
        m_buffer.append(text);
        m_buffer.append(m_lineEnd);
        if (m_buffer.size() >= kOutputBufferBytes)
            flush();
    }

    void flush()
    {
        if (m_file) {
            try {
                m_file->write(m_buffer);
            } catch (const EWriteError &) {
                throw fileWriteError(m_fileName, *m_file);
            }
        } else if (const int err = writeAll(m_fd, m_buffer)) {
            throw RunError("写入标准输出失败：" + systemCause(err));
        }
        m_buffer.clear();
    }

private:
    SafeFileWriter *m_file;
    std::string m_fileName;
    int m_fd;
    std::string_view m_lineEnd;
    std::string m_buffer;
};

// The keys of every previous file, read one after another, each on both
// threads.
void readPrevious(AddressJudge &judge, const Options &options, const CliStreams &streams)
{
    TwoThreads threads(streams.scanThreads > 1);
    AddressJudge::Side first(judge), second(judge);
    AddressJudge::Side *const sides[] = {&first, &second};
    for (const std::string &name : options.previous) {
        std::unique_ptr<FileReader> previous = openInput(name, streams.in);
        addPreviousLines(*previous, sides, threads, streams.blockBytes);
    }
    judge.finishPrevious(sides, 2, threads);
}

// Streams the latest file through the judge and writes its new lines.
void writeNewLines(AddressJudge &judge, FileReader &latest, Output &output, const CliStreams &streams)
{
    auto write = [&](std::string_view line, bool isNew) {
        if (isNew)
            output.line(line);
    };
    TwoThreads threads(streams.scanThreads > 1);
    judgeLatestLines(latest, judge, threads, write, streams.blockBytes);
    output.flush();
}

ExtractionSummary run(const Options &options, const CliStreams &streams)
{
    // The latest file is opened first, so that its error is the one reported.
    std::unique_ptr<FileReader> latest = openInput(options.latest, streams.in);
    AddressJudge judge(options.unique, options.codePage);
    readPrevious(judge, options, streams);

    std::optional<SafeFileWriter> file;
    std::string fileName;
    if (options.output) {
        fileName = absolutePath(*options.output);
        // A folder that cannot be made shows up as the file's create error.
        createFolders(folderPart(fileName));
        file.emplace(fileName);
    }
    Output output(file ? &*file : nullptr, fileName, streams.out, options.lf ? "\n" : "\r\n");
    writeNewLines(judge, *latest, output, streams);
    if (file) {
        try {
            file->commit();
        } catch (const EWriteError &) {
            throw fileWriteError(fileName, *file);
        }
    }
    return judge.counts();
}

// A message, as text for a person: a Windows console shows it whatever its code page.
// 0, or the error of the write that failed.
platform::ErrorCode say(int fd, const std::string &text)
{
    return platform::writeText(fd, text);
}

// Writes what was asked for (the help or the version) to standard output; 0,
// or 1 with the cause on standard error when it could not be written.
int answer(const CliStreams &streams, const std::string &text)
{
    const platform::ErrorCode err = say(streams.out, text);
    if (!err)
        return 0;
    (void)say(streams.err, "newaddr：写入标准输出失败：" + systemCause(err) + "\n");
    return 1;
}

// The window's summary, one line per line of the terminal.
std::string summaryLines(const ExtractionSummary &summary)
{
    const std::string text = summaryText(summary);
    std::string lines;
    for (std::size_t pos = 0;;) {
        const std::size_t crlf = text.find("\r\n", pos);
        lines.append(text, pos, crlf == std::string::npos ? std::string::npos : crlf - pos);
        lines += '\n';
        if (crlf == std::string::npos)
            return lines;
        pos = crlf + 2;
    }
}

} // namespace

int runNewaddr(const std::vector<std::string> &args, const CliStreams &streams)
{
    Options options;
    try {
        options = parseArguments(args);
    } catch (const UsageError &e) {
        say(streams.err, std::string("newaddr：") + e.what() + "\n请用 \"newaddr --help\" 查看用法。\n");
        return 2;
    }
    if (options.help)
        return answer(streams, kHelp);
    if (options.version)
        return answer(streams, NEWADDR_VERSION "\n");

    try {
        const ExtractionSummary summary = run(options, streams);
        // A summary that could not be shown has nowhere to say so either.
        if (!options.quiet && say(streams.err, summaryLines(summary)))
            return 1;
        return 0;
    } catch (const RunError &e) {
        say(streams.err, std::string("newaddr：") + e.what() + "\n");
    } catch (const EFOpenError &e) {
        say(streams.err, std::string("newaddr：读取失败：") + e.what() + "\n");
    } catch (const Exception &e) {
        // Creating the output file or its folders; the message names the file.
        say(streams.err, std::string("newaddr：写入失败：") + e.what() + "\n");
    } catch (const std::exception &e) {
        say(streams.err, "newaddr：执行失败：" + errorMessage(e) + "\n");
    }
    return 1;
}
