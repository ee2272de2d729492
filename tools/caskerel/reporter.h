// What the command tells its user besides its results: verbose lines, warnings, the progress
// bar and the summary line. The progress bar is drawn only when stderr is a terminal, so a
// pipe or a log file never fills with redraws.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class Verbosity { QUIET, NORMAL, VERBOSE };

struct Summary {
    uint64_t files = 0;
    uint64_t directories = 0;
    uint64_t content_bytes = 0;  // the files' bytes
    uint64_t package_bytes = 0;  // package_total and the compressed stream
    uint64_t excluded = 0;       // entries a build left out; named only when there are some
    bool packing = false;        // the content went in and the package came out, as in a build
    // What a build changed, which the package cannot hold; named only when there is some.
    uint64_t links_copied = 0;
    uint64_t executable_files = 0;
};

// "1 file", "2 files"
std::string counted(uint64_t count, std::string_view one, std::string_view many);

class Reporter {
public:
    // Progress is drawn on `terminal` when it is a terminal; everything else goes to `out`
    // (summary) and `terminal` (verbose lines and warnings).
    Reporter(Verbosity verbosity, FILE* out = stdout, FILE* terminal = stderr);

    // Whether verbose lines are shown: a caller can spare itself making them otherwise.
    bool is_verbose() const { return verbosity_ == Verbosity::VERBOSE; }
    void verbose(std::string_view line);
    // A command's result for people, on `out` unless quiet.
    void result(std::string_view line);
    // Shown unless quiet: something worth knowing that does not fail the command.
    void warning(std::string_view where, std::string_view what);

    void begin_progress(uint64_t total_bytes);
    void advance(uint64_t bytes);
    void end_progress();

    // "WHAT: N files, N directories[, N excluded], N bytes in, N bytes out (compressed to P%)",
    // unless quiet; P is the package's share of the content, whichever way the bytes went. A
    // second line names the links copied and the executable bits dropped, if any.
    void summary(std::string_view what, const Summary& summary);

private:
    using Clock = std::chrono::steady_clock;
    void draw_progress();
    void clear_progress_line();

    Verbosity verbosity_;
    FILE* out_;
    FILE* terminal_;
    bool draws_progress_;
    bool progress_shown_ = false;
    uint64_t progress_total_ = 0;
    uint64_t progress_done_ = 0;
    Clock::time_point progress_start_;
    Clock::time_point last_draw_;
};
