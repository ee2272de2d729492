// Any run_command, on a drive where the product's folder, the system's folders and the folder the
// installer was started from (a Downloads folder, where anyone leaves files) hold programs of
// the same names. It fails when the program found lies anywhere but where run_command names it
// by an absolute path, or the product's folder, or directly in a system folder; when it is no
// file; or when the command line is not that program quoted, followed by run_command's arguments.
#include <cstdint>
#include <filesystem>
#include <string>

#include "install/run_command.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

const char* const PROGRAMS[] = {"orbit.exe", "notepad.exe", "tool", "a b.exe", "CON.exe"};
const char* const FOLDERS[] = {"C/Orbit", "C/Orbit/bin", "C/Windows", "C/Windows/System32", "C/Downloads"};

bool starts_with_without_case(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && same_path_without_case(path.data(), folder.size(), folder.data(), folder.size());
}

// Directly in `folder` (with its backslash): no further separator after it.
bool directly_in(const std::string& path, const std::string& folder) {
    return starts_with_without_case(path, folder) && path.find_first_of("\\/", folder.size()) == std::string::npos;
}

// Whether a name of the path reads as nothing once Windows drops its trailing dots and spaces:
// "..", ".", "...", which climb or stand still.
bool has_name_of_nothing(const std::string& path) {
    size_t begin = 0;
    for (size_t end; begin <= path.size(); begin = end + 1) {
        end = path.find_first_of("\\/", begin);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(begin, end - begin);
        if (!name.empty() && name.find_last_not_of(". ") == std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string run_command(reinterpret_cast<const char*>(data), size);
    if (run_command.find('\0') != std::string::npos) return 0;  // the package's strings end at a zero
    // Nothing changes the drives: they are laid out once.
    static const bool laid_out = [] {
        start_fuzz_drives();
        for (const char* folder : FOLDERS) {
            fs::create_directories(fuzz_drives() + "/" + folder);
            for (const char* program : PROGRAMS) write_whole_file(fuzz_drives() + "/" + folder + "/" + program, "MZ");
        }
        return true;
    }();
    if (!laid_out || !change_directory("C:\\Downloads")) fuzz_fail("cannot enter the Downloads folder");

    ResolvedCommand resolved;
    if (!resolve_run_command(run_command.c_str(), "C:\\Orbit\\", resolved)) return 0;
    std::string program = resolved.program, command_line = resolved.command_line;
    free_resolved_command(resolved);

    bool quoted = run_command[0] == '"';
    size_t end = quoted ? run_command.find('"', 1) : run_command.find_first_of(" \t");
    if (end == std::string::npos) end = run_command.size();
    std::string word = run_command.substr(quoted ? 1 : 0, end - (quoted ? 1 : 0));
    std::string arguments = run_command.substr(quoted && end < run_command.size() ? end + 1 : end);
    bool absolute = is_absolute_path(word.c_str());
    if (!absolute && !starts_with_without_case(program, "C:\\Orbit\\") && !directly_in(program, "C:\\Windows\\") &&
        !directly_in(program, "C:\\Windows\\System32\\"))
        fuzz_fail("found " + program + " for " + run_command);
    if (!absolute && has_name_of_nothing(program)) fuzz_fail("climbed to " + program);
    if (!is_file(program.c_str())) fuzz_fail("found no file: " + program);
    if (command_line != "\"" + program + "\"" + arguments) fuzz_fail("the command line is " + command_line);
    return 0;
}
