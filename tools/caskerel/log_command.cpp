// caskerel log: an uninstall log, one entry a line, newest first as the file has them, judged
// as the uninstaller judges it: a log it would call damaged fails here too, after its entries.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "package/uninstall_log_format.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"

void run_log(const std::string& log_path, const CodePage& code_page) {
    std::ifstream in(log_path, std::ios::binary);
    if (!in) throw CommandError(EXIT_BAD_DATA, log_path, "cannot read");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());

    // The uninstaller names a cut or unknown entry before a misshapen one: so does this.
    std::string shape_problem;
    LogFileEntry entry;
    for (size_t position = 0, number = 1;; ++number) {
        size_t entry_position = position;
        switch (read_log_entry(bytes, text.size(), position, entry)) {
        case LOG_ENDED:
            if (number == 1) shape_problem = "it does not end with the installation folder";
            if (!shape_problem.empty()) throw CommandError(EXIT_BAD_DATA, log_path, shape_problem);
            return;
        case LOG_KIND_UNKNOWN:
            throw CommandError(EXIT_BAD_DATA, log_path,
                               "unknown entry kind " + std::to_string(bytes[entry_position]) + " at byte " +
                                   std::to_string(entry_position));
        case LOG_ENTRY_CUT:
            throw CommandError(EXIT_BAD_DATA, log_path,
                               "the entry at byte " + std::to_string(entry_position) + " is cut short");
        case LOG_ENTRY_READ:
            printf("%-11s %s\n", log_kind_name(entry.kind),
                   code_page.decode(std::string_view(entry.path, entry.length)).c_str());
            if (!shape_problem.empty()) break;
            switch (log_entry_shape(entry, position == text.size())) {
            case LOG_SHAPE_NOT_ABSOLUTE:
                shape_problem = "the path of entry " + std::to_string(number) + " does not begin with a drive";
                break;
            case LOG_SHAPE_MISPLACED_ROOT: shape_problem = "it does not end with the installation folder"; break;
            case LOG_SHAPE_SOUND: break;
            }
            break;
        }
    }
}
