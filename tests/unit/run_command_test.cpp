// The program of run_command is found where only administrators can change it: the product's
// folder, directly in the system's folders, and below the folders of installed programs by an
// absolute path; never beside the installer, in the current directory, or wherever an unquoted
// path's first word happens to name a file.
#include "install/run_command.h"

#include <cstdlib>

#include "tests/unit/install_fixture.h"

namespace {

class RunCommandTest : public InstallTest {
protected:
    void SetUp() override {
        InstallTest::SetUp();
        for (const char* file : {"C:\\Orbit\\orbit.exe", "C:\\Orbit\\bin\\tool.exe", "C:\\Orbit\\bin\\tool",
                                 "C:\\Orbit\\a.exe", "C:\\Orbit\\a b.exe", "C:\\Windows\\System32\\notepad.exe",
                                 "C:\\Windows\\regedit.exe", "C:\\Program Files\\Orb\\marker.exe",
                                 "C:\\Program Files (x86)\\Old\\old.exe",
                                 // Where every user may leave a file.
                                 "C:\\Windows\\Temp\\temp.exe", "C:\\Tools\\x.exe", "C:\\Program.exe",
                                 "C:\\Downloads\\notepad.exe", "C:\\Downloads\\missing.exe",
                                 "C:\\Downloads\\orbit.exe"}) {
            std::filesystem::create_directories(std::filesystem::path(host_path(file)).parent_path());
            write_file(host_path(file), "MZ");
        }
        std::filesystem::create_directories(host_path("C:\\Orbit\\data.exe"));
        ASSERT_TRUE(change_directory("C:\\Downloads"));  // where the installer was started
    }

    // The program found, or "(none)".
    static std::string found(const char* run_command, const char* install_root = "C:\\Orbit\\") {
        ProgramFolders folders;
        read_program_folders(install_root, folders);
        char* program = find_run_command_program(run_command, folders);
        std::string path = program ? program : "(none)";
        free(program);
        return path;
    }
};

TEST_F(RunCommandTest, FindsTheProgramWhereOnlyAdministratorsCanChangeIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"notepad.exe \"C:\\Orbit\\README.txt\"", "C:\\Windows\\System32\\notepad.exe"},
        {"orbit", "C:\\Orbit\\orbit.exe"},
        {"\"orbit.exe\" --edit \"a b\"", "C:\\Orbit\\orbit.exe"},
        {"bin\\tool.exe\t-x", "C:\\Orbit\\bin\\tool.exe"},
        {"bin/tool", "C:\\Orbit\\bin\\tool.exe"},  // as Windows would, with ".exe"
        {"regedit", "C:\\Windows\\regedit.exe"},
        {"C:\\Orbit\\orbit.exe", "C:\\Orbit\\orbit.exe"},
        {"c:/windows//system32/NOTEPAD.EXE", "c:\\windows\\system32\\NOTEPAD.EXE"},
        // Unquoted, with C:\Program.exe planted: the longer candidates come first, and only ever
        // in those folders.
        {"C:\\Program Files\\Orb\\marker.exe hello", "C:\\Program Files\\Orb\\marker.exe"},
        {"C:\\Program Files\\Orb\\marker  hello world", "C:\\Program Files\\Orb\\marker.exe"},
        {"a b.exe -x", "C:\\Orbit\\a b.exe"},
        {"a c.exe", "C:\\Orbit\\a.exe"},
        {"\"C:\\Program Files (x86)\\Old\\old.exe\" /x", "C:\\Program Files (x86)\\Old\\old.exe"},
        // An absolute path goes where Windows resolves it.
        {"C:\\Program Files\\Orb\\bin\\..\\.\\marker.exe", "C:\\Program Files\\Orb\\marker.exe"},
        {"C:\\Tools\\..\\Windows\\regedit.exe", "C:\\Windows\\regedit.exe"},
    };
    for (const auto& [run_command, program] : cases) EXPECT_EQ(found(run_command), program) << run_command;
    EXPECT_EQ(found("marker.exe hello", "C:\\Program Files\\Orb\\"), "C:\\Program Files\\Orb\\marker.exe");
}

TEST_F(RunCommandTest, StartsNothingOthersCouldHavePutThere) {
    for (const char* run_command :
         {"missing.exe", "missing", "..\\Downloads\\notepad.exe", "bin\\..\\..\\Downloads\\notepad.exe",
          "\\Downloads\\notepad.exe", "C:notepad.exe", "C:\\Downloads", "data.exe", "bin\\nul.exe", "", "  ",
          " orbit.exe", "\"\" orbit.exe", "C:\\Orbit\\missing.exe", "C:\\Tools\\x.exe /q", "\"C:\\Tools\\x.exe",
          "C:\\Windows\\Temp\\temp.exe", "C:\\Program", "C:\\Program Files\\missing.exe run",
          "C:\\Orbit\\..\\Tools\\x.exe", "C:\\Windows\\System32\\..\\..\\Tools\\x.exe", "C:\\Orbit\\...\\orbit.exe",
          "C:\\Downloads\\orbit.exe", "\\\\server\\share\\orbit.exe"})
        EXPECT_EQ(found(run_command), "(none)") << run_command;
}

TEST_F(RunCommandTest, TheProductsOwnProgramComesBeforeTheSystemsOfThatName) {
    write_file(host_path("C:\\Orbit\\notepad.exe"), "MZ");
    EXPECT_EQ(found("notepad.exe"), "C:\\Orbit\\notepad.exe");
}

TEST_F(RunCommandTest, AFolderTheSystemDoesNotNameTakesNoProgram) {
    host.program_files_folder = "";
    host.system_folder = "";
    EXPECT_EQ(found("C:\\Program Files\\Orb\\marker.exe"), "(none)");
    EXPECT_EQ(found("notepad.exe"), "(none)");
    EXPECT_EQ(found("regedit.exe"), "C:\\Windows\\regedit.exe");
}

}  // namespace
