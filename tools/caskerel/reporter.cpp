/*
 * Writes a command's messages to two streams: results and summaries to `out_`, and verbose lines,
 * warnings and the progress bar to `terminal_`. The bar is one line redrawn in place. Each message
 * bound for `terminal_` first calls clear_progress_line, and the next advance redraws the bar.
 * Callers bracket their work with begin_progress and end_progress and report bytes through
 * advance.
 */
#include "tools/caskerel/reporter.h"

#include <unistd.h>

#include <algorithm>

namespace {

// Redraws faster than this only cost time; the eye does not see them.
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

// "1.5 MiB", "512 B": for people, not for scripts.
std::string human_bytes(double bytes) {
    // Units stop at GiB, so 5 TiB prints as "5120.0 GiB". Example: 1536 divides once to 1.5 and
    // prints "1.5 KiB". Plain bytes print with no decimals.
    static const char* const units[] = {"B", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

}  // namespace

// Only a count of exactly 1 takes the singular: 0 gives "0 files".
std::string counted(uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

Reporter::Reporter(Verbosity verbosity, FILE* out, FILE* terminal)
    : verbosity_(verbosity),
      out_(out),
      terminal_(terminal),
      draws_progress_(verbosity != Verbosity::QUIET && isatty(fileno(terminal))) {}

void Reporter::verbose(std::string_view line) {
    if (verbosity_ != Verbosity::VERBOSE) return;
    clear_progress_line();
    fprintf(terminal_, "%.*s\n", int(line.size()), line.data());
}

void Reporter::result(std::string_view line) {
    if (verbosity_ == Verbosity::QUIET) return;
    fprintf(out_, "%.*s\n", int(line.size()), line.data());
}

void Reporter::warning(std::string_view where, std::string_view what) {
    if (verbosity_ == Verbosity::QUIET) return;
    clear_progress_line();
    fprintf(terminal_, "caskerel: %.*s: warning: %.*s\n", int(where.size()), where.data(), int(what.size()),
            what.data());
}

void Reporter::begin_progress(uint64_t total_bytes) {
    progress_total_ = total_bytes;
    progress_done_ = 0;
    progress_start_ = Clock::now();
    last_draw_ = Clock::time_point{};  // the first advance draws at once
}

void Reporter::advance(uint64_t bytes) {
    progress_done_ += bytes;
    if (!draws_progress_) return;
    Clock::time_point now = Clock::now();
    if (now - last_draw_ < REDRAW_INTERVAL) return;
    last_draw_ = now;
    draw_progress();
}

// No final bar is drawn; the bar's line is only erased.
void Reporter::end_progress() { clear_progress_line(); }

void Reporter::draw_progress() {
    constexpr int BAR_WIDTH = 30;
    // A total of 0 shows a full bar, and done past the total is capped at 100%. Example: 750 of
    // 1000 gives 0.75, 22 '#' (22.5 truncated) and 75%.
    double fraction = progress_total_ ? std::min(1.0, double(progress_done_) / double(progress_total_)) : 1.0;
    int filled = int(fraction * BAR_WIDTH);
    double seconds = std::chrono::duration<double>(Clock::now() - progress_start_).count();
    // The rate is left out when no time has passed, since that would divide by zero.
    std::string rate = seconds > 0 ? human_bytes(double(progress_done_) / seconds) + "/s" : "";
    // The carriage return goes back to the line's start, and the erase-to-end escape removes
    // whatever a longer earlier bar left behind.
    fprintf(terminal_, "\r[%s%s] %3d%% %s / %s  %s\033[K", std::string(size_t(filled), '#').c_str(),
            std::string(size_t(BAR_WIDTH - filled), ' ').c_str(), int(fraction * 100),
            human_bytes(double(progress_done_)).c_str(), human_bytes(double(progress_total_)).c_str(), rate.c_str());
    fflush(terminal_);
    progress_shown_ = true;
}

void Reporter::clear_progress_line() {
    if (!progress_shown_) return;
    fputs("\r\033[K", terminal_);
    fflush(terminal_);
    progress_shown_ = false;
}

void Reporter::summary(std::string_view what, const Summary& s) {
    if (verbosity_ == Verbosity::QUIET) return;
    clear_progress_line();
    std::string line = std::string(what) + ": " + counted(s.files, "file", "files") + ", " +
                       counted(s.directories, "directory", "directories");
    if (s.excluded > 0) line += ", " + std::to_string(s.excluded) + " excluded";
    // Packing reads content and writes the package, and unpacking does the reverse. Example:
    // packing 1000 content bytes into 400 gives "1000 bytes in, 400 bytes out (compressed to
    // 40.0%)".
    uint64_t bytes_in = s.packing ? s.content_bytes : s.package_bytes;
    uint64_t bytes_out = s.packing ? s.package_bytes : s.content_bytes;
    line += ", " + counted(bytes_in, "byte", "bytes") + " in, " + counted(bytes_out, "byte", "bytes") + " out";
    // The share is always package over content, and it is left out for empty content, which would
    // divide by zero.
    if (s.content_bytes > 0) {
        char share[48];
        snprintf(share, sizeof share, " (compressed to %.1f%%)", 100.0 * double(s.package_bytes) / double(s.content_bytes));
        line += share;
    }
    fprintf(out_, "%s\n", line.c_str());

    std::string changes;
    if (s.links_copied > 0)
        changes = counted(s.links_copied, "symbolic link stored as a copy of what it leads to",
                          "symbolic links stored as copies of what they lead to");
    if (s.executable_files > 0)
        changes += (changes.empty() ? "" : ", ") +
                   counted(s.executable_files, "file's executable bit not kept", "files' executable bits not kept");
    if (!changes.empty())
        fprintf(out_, "%.*s: %s; the package holds no links, executable bits or file times\n", int(what.size()),
                what.data(), changes.c_str());
}
