// An installed product's whole life on the host platform: an upgrade over an earlier version, a
// full disk, a file in use, a kill at any moment, a cancel; whatever happens, what exists is
// removable.
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/unit/install_fixture.h"
#include "uninstaller/removal_plan.h"

namespace {

// A killed process leaves no memory behind; a kill played by an exception leaves what the
// installation held when it came, which is no leak of its own.
class KilledLeavesItsMemory {
public:
#if defined(__SANITIZE_ADDRESS__)
    KilledLeavesItsMemory() { __lsan_disable(); }
    ~KilledLeavesItsMemory() { __lsan_enable(); }
#endif
};

// What Windows' "End task" does to the installer, here at a chosen step.
struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

class InstallationLifeTest : public InstallTest {
protected:
    static PackageContent version(const std::vector<std::pair<std::string, std::string>>& files,
                                  const std::string& product = "Quillpad") {
        return [=](PackageWriter& w) {
            w.header({product, "C:\\Quillpad", "", "", ""});
            w.u32(1);
            w.shortcut({"C:\\Menu\\Quillpad\\Quillpad.lnk", "C:\\Quillpad\\quill.exe", "", "", ""});
            w.file("__uninst.exe", "MZ uninstaller");
            w.directory("docs");
            for (const auto& [name, text] : files) w.file(name, text);
            w.parent();
        };
    }

    // The plan that the uninstaller would make of what the installation left in C:\Quillpad.
    static std::vector<std::string> planned_removals() {
        std::string log = exists("C:\\Quillpad\\__uninst.dat") ? contents("C:\\Quillpad\\__uninst.dat") : "";
        std::string journal = exists("C:\\Quillpad\\__uninst.jnl") ? contents("C:\\Quillpad\\__uninst.jnl") : "";
        size_t size = log.size();
        unsigned char* bytes = reinterpret_cast<unsigned char*>(log.data());
        unsigned char* combined = nullptr;
        if (!journal.empty())
            bytes = combined = log_with_journal(reinterpret_cast<const unsigned char*>(journal.data()), journal.size(),
                                                bytes, log.size(), size);
        FolderRules rules{"C:\\Quillpad\\", "C:\\Windows", nullptr, 0};
        RemovalPlan plan;
        std::vector<std::string> paths;
        if (plan_removal(bytes, size, rules, plan) == LOG_SOUND)
            for (size_t i = 0; i < plan.count; ++i)
                if (plan.entries[i].decision == ENTRY_REMOVE) paths.push_back(plan.entries[i].path);
        free_removal_plan(plan);
        free(combined);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Everything made on drive C: as Windows paths, folders with a trailing backslash.
    static std::vector<std::string> made_on_c() {
        std::vector<std::string> made;
        for (const std::string& path : tree("C:\\")) {
            std::string windows = "C:\\" + path;
            for (char& c : windows)
                if (c == '/') c = '\\';
            made.push_back(windows);
        }
        return made;
    }
};

TEST_F(InstallationLifeTest, AnUpgradeKeepsWhatOnlyTheEarlierVersionMade) {
    install(version({{"a.txt", "1"}, {"b.txt", "1"}, {"c.txt", "1"}}));
    reset_installer();
    install(version({{"a.txt", "2"}, {"d.txt", "2"}}, "Quillpad 2.0"));
    // The earlier version's own files first, newest first as it logged them.
    EXPECT_EQ(contents("C:\\Quillpad\\__uninst.dat"),
              log_bytes({{LOG_FILE, "C:\\Quillpad\\docs\\c.txt"},
                         {LOG_FILE, "C:\\Quillpad\\docs\\b.txt"},
                         {LOG_FILE, "C:\\Menu\\Quillpad\\Quillpad.lnk"},
                         {LOG_LINK_FOLDER, "C:\\Menu\\Quillpad"},
                         {LOG_FILE, "C:\\Quillpad\\docs\\d.txt"},
                         {LOG_FILE, "C:\\Quillpad\\docs\\a.txt"},
                         {LOG_DIRECTORY, "C:\\Quillpad\\docs"},
                         {LOG_INSTALL_ROOT, "C:\\Quillpad\\"}}));
    EXPECT_FALSE(exists("C:\\Quillpad\\__uninst.jnl"));
    // One entry in the list, under the new name.
    ASSERT_EQ(host.machine_registry.size(), 1u);
    EXPECT_TRUE(host.machine_registry.contains(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillpad_2.0"));
}

TEST_F(InstallationLifeTest, AnEarlierLogOfAnotherFolderOrCutShortIsNotCarried) {
    std::filesystem::create_directories(host_path("C:\\Quillpad\\docs"));
    write_file(host_path("C:\\Quillpad\\docs\\old.txt"), "old");
    for (const std::string& earlier : {log_bytes({{LOG_FILE, "C:\\Quillpad\\docs\\old.txt"}, {LOG_INSTALL_ROOT, "C:\\Other\\"}}),
                                       log_bytes({{LOG_FILE, "C:\\Quillpad\\docs\\old.txt"}, {LOG_INSTALL_ROOT, "C:\\Quillpad\\"}})
                                           .substr(0, 20)}) {
        write_file(host_path("C:\\Quillpad\\__uninst.dat"), earlier);
        install(version({{"a.txt", "1"}}));
        EXPECT_EQ(contents("C:\\Quillpad\\__uninst.dat").find("old.txt"), std::string::npos);
        reset_installer();
    }
}

TEST_F(InstallationLifeTest, KilledAtAnyStepLeavesWhatItMadeRemovable) {
    const PackageContent package = version({{"a.txt", std::string(100000, 'a')}, {"b.txt", "b"}, {"c.txt", "c"}});
    for (int step = 0;; ++step) {
        SCOPED_TRACE(step);
        recorded_ui.cancel_questions = 0;
        recorded_ui.on_question = [step] {
            if (recorded_ui.cancel_questions > step) throw Killed();
        };
        bool killed = false;
        try {
            KilledLeavesItsMemory memory;
            install(package);
        } catch (const Killed&) {
            killed = true;
        }
        chdir("/");
        // Everything made but the installer's own files is in the plan, or it is a folder the
        // plan removes a file from after all ("C:\Menu" holds the link folder the plan names).
        std::vector<std::string> removable = planned_removals();
        for (const std::string& path : made_on_c()) {
            std::string named = path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
            bool own = named == "C:\\Quillpad" || named == "C:\\Menu" || named.starts_with("C:\\Quillpad\\__uninst.");
            EXPECT_TRUE(own || std::binary_search(removable.begin(), removable.end(), named)) << named;
        }
        reset_installer();
        std::filesystem::remove_all(host_path("C:\\Quillpad"));
        std::filesystem::remove_all(host_path("C:\\Menu"));
        host.machine_registry.clear();
        if (!killed) break;
    }
    recorded_ui.on_question = nullptr;
}

struct CancelCase {
    const char* name;
    int at;  // the question from which on the user has cancelled
};

class CancelTest : public InstallationLifeTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, RemovesWhatItMadeAndNothingElse) {
    std::filesystem::create_directories(host_path("C:\\Menu"));
    write_file(host_path("C:\\Menu\\mine.txt"), "the user's");
    recorded_ui.cancel_at = GetParam().at;
    install(version({{"a.txt", std::string(100000, 'a')}, {"b.txt", "b"}}));
    EXPECT_TRUE(installer.outcome.cancelled);
    EXPECT_EQ(recorded_ui.completed_button_calls, 0);
    EXPECT_FALSE(exists("C:\\Quillpad"));
    EXPECT_EQ(tree("C:\\"), (std::vector<std::string>{"Menu", "Menu/mine.txt"}));
    EXPECT_TRUE(host.machine_registry.empty());
}

// The questions come before each record, after each chunk of file data and after each
// shortcut: at the first, in the middle of a file, and at the shortcut.
INSTANTIATE_TEST_SUITE_P(Moments, CancelTest,
                         testing::Values(CancelCase{"AtTheStart", 0}, CancelCase{"InTheMiddleOfAFile", 4},
                                         CancelCase{"DuringTheShortcuts", 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallationLifeTest, ACancelledUpgradeLeavesTheEarlierInstallation) {
    install(version({{"a.txt", "1"}, {"b.txt", "1"}}));
    std::string earlier_log = contents("C:\\Quillpad\\__uninst.dat");
    auto earlier_registry = host.machine_registry;
    reset_installer();
    recorded_ui.cancel_at = 6;
    install(version({{"a.txt", "2"}, {"new.txt", "2"}}, "Quillpad 2.0"));
    EXPECT_TRUE(installer.outcome.cancelled);
    EXPECT_EQ(contents("C:\\Quillpad\\__uninst.dat"), earlier_log);
    EXPECT_EQ(host.machine_registry, earlier_registry);
    EXPECT_FALSE(exists("C:\\Quillpad\\docs\\new.txt"));
    EXPECT_TRUE(exists("C:\\Quillpad\\docs\\b.txt"));
    EXPECT_FALSE(exists("C:\\Quillpad\\__uninst.jnl"));
}

TEST_F(InstallationLifeTest, TooLittleRoomIsFoundBeforeAnythingIsMade) {
    host.free_bytes = 99999;
    install(version({{"a.txt", std::string(100000, 'a')}}), 100000);
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_TOO_SMALL);
    EXPECT_EQ(installer.outcome.space_needed, 100000u);
    EXPECT_EQ(installer.outcome.space_free, 99999u);
    EXPECT_TRUE(tree("C:\\").empty());
}

TEST_F(InstallationLifeTest, AFileCutShortByAFullDiskIsRemovedAndNamed) {
    host.free_bytes = 50000;  // the total announced is too small to notice
    install(version({{"big.txt", std::string(100000, 'b')}, {"small.txt", "s"}}));
    EXPECT_FALSE(exists("C:\\Quillpad\\docs\\big.txt"));
    ASSERT_EQ(installer.outcome.named_failure_count, 1u);
    EXPECT_STREQ(installer.outcome.named_failures[0].path, "C:\\Quillpad\\docs\\big.txt");
    EXPECT_EQ(installer.outcome.named_failures[0].cause, CAUSE_DISK_FULL);
}

TEST_F(InstallationLifeTest, AFileInUseIsNamedAndStaysInTheLog) {
    install(version({{"a.txt", "1"}}));
    reset_installer();
    host.files_in_use.insert(host_path("C:\\Quillpad\\docs\\a.txt"));
    install(version({{"a.txt", "2"}}));
    ASSERT_EQ(installer.outcome.named_failure_count, 1u);
    EXPECT_STREQ(installer.outcome.named_failures[0].path, "C:\\Quillpad\\docs\\a.txt");
    EXPECT_EQ(installer.outcome.named_failures[0].cause, CAUSE_IN_USE);
    EXPECT_EQ(contents("C:\\Quillpad\\docs\\a.txt"), "1");
    EXPECT_NE(contents("C:\\Quillpad\\__uninst.dat").find("docs\\a.txt"), std::string::npos);
}

}  // namespace
