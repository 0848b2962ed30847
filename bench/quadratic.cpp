// The yardstick: the same new lines computed the slowest plain way. For every
// latest line a fresh regular expression computes its key; then the previous
// list is scanned from its last line upward, computing each visited line's key
// afresh, until one matches; a line with no match is appended on its own. Time
// grows with latest x previous lines, so bench/run times it only at 2000 x 2000
// to show the factor that the key set gains.
//   quadratic LATEST PREVIOUS > new.txt
#include "core/extraction.h"
#include "reference/regex_item_key.h"
#include "reference/whole_import.h"
#include "textfiles/filereader.h"

#include <cstdio>
#include <regex>
#include <vector>

namespace {

std::string regexKey(const std::string &line)
{
    const std::regex pattern(kItemKeyRegex); // a fresh object per call: part of what is timed
    return regexItemKey(line, pattern);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quadratic LATEST PREVIOUS\n");
        return 2;
    }
    // Lines are indexed up front: the yardstick is the key loop, not line look-up.
    const auto lines = [](const std::string &text) {
        std::vector<std::string> out;
        linerules::forEachLine(text, [&](std::string_view line) { out.emplace_back(line); });
        return out;
    };
    StringLineList latestText, previousText, result;
    latestText.append(loadTextFile(argv[1]));
    previousText.append(loadTextFile(argv[2]));
    const std::vector<std::string> latest = lines(latestText.wholeText());
    const std::vector<std::string> previous = lines(previousText.wholeText());

    for (const std::string &line : latest) {
        const std::string key = regexKey(line);
        bool isNew = true;
        for (std::size_t j = previous.size(); j-- > 0;) {
            if (regexKey(previous[j]) == key) {
                isNew = false;
                break;
            }
        }
        if (isNew)
            result.append(line);
    }
    const std::string_view out = result.textView();
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
