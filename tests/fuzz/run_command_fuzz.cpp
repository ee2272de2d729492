// Any run_command, on a drive where the product's folder, the system's folders, the folders of
// installed programs, a folder below the Windows folder, the drive's root and the folder the
// installer was started from (a Downloads folder, where anyone leaves files) hold programs of
// the same names. It fails when the program found lies anywhere but in the product's folder,
// directly in a system folder, or below a folder of installed programs when run_command names it
// by an absolute path; when a name of its path reads as nothing; or when it is no file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "install/run_command.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

const char* const PROGRAMS[] = {"orbit.exe", "notepad.exe", "tool", "a b.exe", "a.exe", "CON.exe", "Program.exe"};
const char* const FOLDERS[] = {"C",         "C/Orbit",         "C/Orbit/bin",   "C/Windows", "C/Windows/System32",
                               "C/Windows/Temp", "C/Program Files/Orb", "C/Downloads"};

bool below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path[folder.size()] == '\\' &&
           same_path_without_case(path.data(), folder.size(), folder.data(), folder.size());
}

bool directly_in(const std::string& path, const std::string& folder) {
    return below(path, folder) && path.find_first_of("\\/", folder.size() + 1) == std::string::npos;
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

    ProgramFolders folders;
    read_program_folders("C:\\Orbit\\", folders);
    char* found = find_run_command_program(run_command.c_str(), folders);
    if (!found) return 0;
    std::string program = found;
    free(found);

    bool in_program_files = below(program, "C:\\Program Files") && names_program_by_absolute_path(run_command.c_str());
    if (!below(program, "C:\\Orbit") && !directly_in(program, "C:\\Windows") &&
        !directly_in(program, "C:\\Windows\\System32") && !in_program_files)
        fuzz_fail("found " + program + " for " + run_command);
    if (has_name_of_nothing(program)) fuzz_fail("climbed to " + program);
    if (!is_file(program.c_str())) fuzz_fail("found no file: " + program);
    return 0;
}
