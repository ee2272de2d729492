// The program of run_command is found where the product lies or in the system's folders, never
// beside the installer or in the current directory, where anyone may leave a file.
#include "install/run_command.h"

#include "tests/unit/install_fixture.h"

namespace {

class RunCommandTest : public InstallTest {
protected:
    void SetUp() override {
        InstallTest::SetUp();
        for (const char* file : {"C:\\Orbit\\orbit.exe", "C:\\Orbit\\bin\\tool.exe", "C:\\Orbit\\bin\\tool",
                                 "C:\\Windows\\System32\\notepad.exe", "C:\\Windows\\regedit.exe",
                                 "C:\\Tools\\x.exe",
                                 // Planted where the installer was started from, a Downloads folder.
                                 "C:\\Downloads\\notepad.exe", "C:\\Downloads\\missing.exe",
                                 "C:\\Downloads\\orbit.exe"}) {
            std::filesystem::create_directories(std::filesystem::path(host_path(file)).parent_path());
            write_file(host_path(file), "MZ");
        }
        std::filesystem::create_directories(host_path("C:\\Orbit\\data.exe"));
        ASSERT_TRUE(change_directory("C:\\Downloads"));
    }

    // The program and command line found, or "(none)".
    static std::string resolved(const char* run_command) {
        ResolvedCommand command;
        if (!resolve_run_command(run_command, "C:\\Orbit\\", command)) return "(none)";
        std::string found = std::string(command.program) + " | " + command.command_line;
        free_resolved_command(command);
        return found;
    }
};

TEST_F(RunCommandTest, FindsTheProgramInTheInstallationOrTheSystemFolders) {
    const std::pair<const char*, std::string> cases[] = {
        {"notepad.exe \"C:\\Orbit\\README.txt\"",
         "C:\\Windows\\System32\\notepad.exe | \"C:\\Windows\\System32\\notepad.exe\" \"C:\\Orbit\\README.txt\""},
        {"orbit", "C:\\Orbit\\orbit.exe | \"C:\\Orbit\\orbit.exe\""},
        {"\"orbit.exe\" --edit \"a b\"", "C:\\Orbit\\orbit.exe | \"C:\\Orbit\\orbit.exe\" --edit \"a b\""},
        {"bin\\tool.exe\t-x", "C:\\Orbit\\bin\\tool.exe | \"C:\\Orbit\\bin\\tool.exe\"\t-x"},
        {"bin/tool", "C:\\Orbit\\bin/tool.exe | \"C:\\Orbit\\bin/tool.exe\""},  // as Windows would, with ".exe"
        {"regedit", "C:\\Windows\\regedit.exe | \"C:\\Windows\\regedit.exe\""},
        {"C:\\Tools\\x.exe /q", "C:\\Tools\\x.exe | \"C:\\Tools\\x.exe\" /q"},
        {"\"C:\\Tools\\x.exe", "C:\\Tools\\x.exe | \"C:\\Tools\\x.exe\""},  // an unclosed quote ends the line
    };
    for (const auto& [run_command, found] : cases) EXPECT_EQ(resolved(run_command), found) << run_command;
}

TEST_F(RunCommandTest, StartsNothingThatIsOnlyBesideTheInstallerOrNowhere) {
    for (const char* run_command :
         {"missing.exe", "missing", "..\\Downloads\\notepad.exe", "bin\\..\\..\\Downloads\\notepad.exe",
          "\\Downloads\\notepad.exe", "C:notepad.exe", "C:\\Downloads", "data.exe", "bin\\nul.exe", "", " orbit.exe",
          "\"\" orbit.exe", "C:\\Orbit\\missing.exe"})
        EXPECT_EQ(resolved(run_command), "(none)") << run_command;
}

TEST_F(RunCommandTest, TheProductsOwnProgramComesBeforeTheSystemsOfThatName) {
    write_file(host_path("C:\\Orbit\\notepad.exe"), "MZ");
    EXPECT_EQ(resolved("notepad.exe"), "C:\\Orbit\\notepad.exe | \"C:\\Orbit\\notepad.exe\"");
}

}  // namespace
