#pragma once
// The new-address extraction done literally: every key computed afresh, the
// previous list scanned from the bottom for every latest line and read anew,
// one append per new line. Quadratic and obviously right; the fast extraction
// must agree with it byte for byte.

#include "core/extraction.h"
#include "core/itemkey.h"
#include "reference/line_at.h"

#include <optional>
#include <string>

inline std::optional<ExtractionSummary> literalExtraction(LineList &latest, LineList &previous, LineList &result)
{
    if (latest.lineCount() == 0 || previous.lineCount() == 0)
        return std::nullopt;
    result.clear();
    const std::size_t n = latest.lineCount();
    ExtractionSummary s;
    for (std::size_t i = 0; i < n; ++i) {
        bool isNew = true;
        const std::string key = ExtractMatches(lineAt(latest, i), "id=(\\d+)", "$1");
        const std::size_t m = previous.lineCount();
        for (std::size_t j = m; j-- > 0;) {
            if (ExtractMatches(lineAt(previous, j), "id=(\\d+)", "$1") == key) {
                isNew = false;
                ++s.duplicateCount;
                break;
            }
        }
        if (isNew)
            result.append(lineAt(latest, i));
    }
    s.latestCount = static_cast<std::int64_t>(latest.lineCount());
    s.previousCount = static_cast<std::int64_t>(previous.lineCount());
    s.resultCount = static_cast<std::int64_t>(result.lineCount());
    return s;
}
