#pragma once
// The new-address extraction: every line of the latest list whose item key is
// the key of no line of the previous list goes, whole and in order, to the
// result list; then four counts are reported.
//
//   previous ──→ keys of its lines ──────→ AddressJudge (a KeySet)
//                                               │ is the line's key among them?
//   latest ────→ its lines, first to last ──────┴──→ new lines, in order ──→ result (chunked appends)

#include "core/addressjudge.h"
#include "core/linelist.h"

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

struct ExtractionOptions {
    // Called between chunks (and now and then while keys are gathered) so that a
    // window can repaint; may be empty.
    std::function<void()> processPendingEvents;
    // How long the extraction may work before it calls processPendingEvents.
    std::chrono::milliseconds eventInterval{20};
    // A chunk is appended once it holds this many bytes, even before the interval.
    std::size_t maxChunkBytes = 512 * 1024;
    // Called right before each processPendingEvents with how far the run is:
    // `done` of `total` bytes read (the previous list once, the latest list
    // twice: judged, then appended). May be empty.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // The code page the lists' text is in, whose characters the key scan follows.
    CodePage codePage = codepage::kUtf8;
    // The keys are scanned on two threads, or on one: the calling thread and
    // one more, each taking blocks of whole lines of about this many bytes.
    // processPendingEvents and progress are only ever called on the calling
    // thread, and the result is the same either way.
    unsigned threads = 2;
    std::size_t blockBytes = 256 * 1024;
};

// Runs the extraction. Returns nothing, and changes nothing, when the latest list
// (tested first) or the previous list holds no line. Otherwise clears `result`,
// appends the new lines in chunks (each chunk one append of its lines joined by
// CR LF, which gives the same bytes as one append per line) and returns the
// counts, the three line counts read from the lists after the pass. The input
// lists must not change during the run. Fails only with std::bad_alloc; the lines
// appended until then stay.
std::optional<ExtractionSummary> extractNewAddresses(LineList &latest, LineList &previous,
                                                     LineList &result,
                                                     const ExtractionOptions &options = {});

// The text of the summary message: five lines joined by CR LF, with no line
// break at the end.
std::string summaryText(const ExtractionSummary &summary);
