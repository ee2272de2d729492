// Paths as a package may spell them, installed by the real stub and taken back by the real
// uninstaller: the log keeps each path as it is spelt (forward slashes, doubled separators, a
// name with a trailing dot), and the uninstaller reads it as Windows does, so that nothing is
// left.
#include <functional>

#include "tests/e2e/installer_test.h"
#include "tests/support/windows_driver/uninstall_driver.h"
#include "tests/support/log_bytes.h"

namespace {

std::string with_separator(std::string path, char separator) {
    for (char& c : path)
        if (c == '\\' || c == '/') c = separator;
    return path;
}

// What a case installs, as functions of the scratch folder `s`: the records are those of the
// example that the uninstall log's documentation gives (orbit.exe, docs\guide.txt), with one
// shortcut.
struct LogForm {
    const char* name;
    std::function<std::string(const std::string& s)> install_dir, link_path;
    std::function<LogEntries(const std::string& s)> shortcut_entries;  // newest first
    std::vector<std::string> existing_folders;  // below the scratch folder, made beforehand
};

void PrintTo(const LogForm& form, std::ostream* out) { *out << form.name; }

std::string orbit(const std::string& s) { return s + "\\Orbit"; }

const LogForm FORMS[] = {
    {"TheExample", orbit, [](const std::string& s) { return s + "\\Menu\\Orbit\\Editor.lnk"; },
     [](const std::string& s) {
         return LogEntries{{LOG_FILE, s + "\\Menu\\Orbit\\Editor.lnk"}, {LOG_LINK_FOLDER, s + "\\Menu\\Orbit"}};
     },
     {"Menu"}},
    {"SlashesInTheLinkPath", orbit, [](const std::string& s) { return with_separator(s, '/') + "/Sub/x.lnk"; },
     [](const std::string& s) {
         return LogEntries{{LOG_FILE, with_separator(s, '/') + "/Sub/x.lnk"},
                           {LOG_LINK_FOLDER, with_separator(s, '/') + "/Sub"}};
     },
     {}},
    {"DoubledSeparatorInTheLinkPath", orbit, [](const std::string& s) { return s + "\\M\\\\x.lnk"; },
     [](const std::string& s) {
         return LogEntries{{LOG_FILE, s + "\\M\\\\x.lnk"}, {LOG_LINK_FOLDER, s + "\\M\\"}};
     },
     {}},
    // One component handed to the system whole, which reads its slashes as separators.
    {"SlashesInInstallDir", [](const std::string& s) { return with_separator(s, '/') + "/FcBase/Editor"; },
     [](const std::string& s) { return s + "\\Menu\\x.lnk"; },
     [](const std::string& s) {
         return LogEntries{{LOG_FILE, s + "\\Menu\\x.lnk"}, {LOG_LINK_FOLDER, s + "\\Menu"}};
     },
     {"FcBase"}},
    // Windows makes the folder "Acme Inc"; the log keeps the name as it is spelt.
    {"TrailingDotInALinkFolder", orbit, [](const std::string& s) { return s + "\\Acme Inc.\\x.lnk"; },
     [](const std::string& s) {
         return LogEntries{{LOG_FILE, s + "\\Acme Inc.\\x.lnk"}, {LOG_LINK_FOLDER, s + "\\Acme Inc."}};
     },
     {}},
};

class LogFormTest : public InstallerTest, public testing::WithParamInterface<LogForm> {
protected:
    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, list_key().c_str()); }

    std::string product() const { return std::string("Orbit-") + GetParam().name; }
    std::string list_key() const { return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product(); }

    // Installs as a user does (Install, Completed, OK) and returns the exit status and the
    // closing message.
    std::pair<DWORD, std::string> install_as_a_user(const std::string& setup) const {
        Program program = start_program(setup, "", scratch);
        HWND window = wait_for_window(program.id, "MainWin", "Tarrowmere Caskerel");
        HWND button = window ? wait_for_button(window, "Install", 5000) : nullptr;
        if (!button) return {wait_for_exit(program, 0), "(no window)"};
        click(button);
        if (!wait_for_button(window, "Completed", 60000)) return {wait_for_exit(program, 0), "(never completed)"};
        click(button);
        HWND box = wait_for_window(program.id, "#32770", nullptr);
        std::string message = box ? message_box_text(box) : "(no message)";
        if (box) press_button(box, IDOK);
        return {wait_for_exit(program), message};
    }
};

TEST_P(LogFormTest, IsLoggedAsSpeltAndRemovedWhole) {
    const LogForm& form = GetParam();
    for (const std::string& folder : form.existing_folders) empty_folder(folder);
    std::string install_dir = form.install_dir(scratch);
    std::string setup = make_installer(package({product(), install_dir, "", "", ""},
                                               {{form.link_path(scratch), install_dir + "\\orbit.exe", "", "", ""}},
                                               [](PackageWriter& w) {
        w.file("__uninst.exe", uninstaller_bytes());
        w.file("orbit.exe", "MZ orbit");
        w.directory("docs");
        w.file("guide.txt", "read me");
        w.parent();
    }));
    std::vector<std::string> before = tree(scratch);

    auto [status, message] = install_as_a_user(setup);
    EXPECT_EQ(status, 0u) << message;
    EXPECT_EQ(message, "`" + product() + "' has been installed at `" + install_dir + "'");
    const std::string root = install_dir + "\\";
    LogEntries log = form.shortcut_entries(scratch);
    log.insert(log.end(), {{LOG_FILE, root + "docs\\guide.txt"},
                           {LOG_DIRECTORY, root + "docs"},
                           {LOG_FILE, root + "orbit.exe"},
                           {LOG_INSTALL_ROOT, root}});
    EXPECT_EQ(read_file(root + "__uninst.dat"), log_bytes(log));

    // As the list of installed programs starts it: by the folder's name as the system spells it.
    std::string folder = with_separator(install_dir, '\\');
    UninstallRun run = run_uninstaller(folder + "\\__uninst.exe", "", true);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[1].text, "`" + product() + "' has been removed from `" + folder + "'.");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(tree(scratch), before);
}

INSTANTIATE_TEST_SUITE_P(Forms, LogFormTest, testing::ValuesIn(FORMS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
