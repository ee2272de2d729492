/*
 * Drives whole installations through the fixture and checks what reaches the host: files below
 * install_dir, the uninstall log __uninst.dat compared byte for byte with log_bytes, saved
 * shortcuts, registry entries and the installer.outcome counters. Each test builds a package in a
 * PackageWriter callback, in which directory and parent open and close folders in the order the
 * installer walks them, and install then opens and runs it. The fixture resets only in SetUp and
 * TearDown, so a test that installs more than once calls reset_installer between runs and clears
 * any host state it changed. Within one run the log lists what was made newest first, with the
 * install root last.
 */
#include <cstring>
#include <functional>

#include "tests/unit/install_fixture.h"

namespace {

// The shortcut records follow the header and their count (u32(1) here), and the file tree follows
// them. The top-level __uninst.exe is unpacked but not logged, and the shortcut's folder is logged
// as a link folder.
TEST_F(InstallTest, WritesTheUninstallLogOfTheOrbitExample) {
    install([](PackageWriter& w) {
        w.header({"Orbit", "C:\\Orbit", "", "", ""});
        w.u32(1);
        w.shortcut({"C:\\Menu\\Orbit\\Editor.lnk", "C:\\Orbit\\orbit.exe", "C:\\Orbit", "--edit", "Orbit Editor"});
        w.file("__uninst.exe", "MZ uninstaller");
        w.file("orbit.exe", "MZ orbit");
        w.directory("docs");
        w.file("guide.txt", "read me");
        w.parent();
    });

    std::string log = contents("C:\\Orbit\\__uninst.dat");
    // Each entry takes three bytes plus its path, and the paths here are 24, 13, 23, 13, 18 and 9
    // characters long: 100 + 6 * 3 = 118.
    EXPECT_EQ(log.size(), 118u);
    EXPECT_EQ(log, log_bytes({{LOG_FILE, "C:\\Menu\\Orbit\\Editor.lnk"},
                              {LOG_LINK_FOLDER, "C:\\Menu\\Orbit"},
                              {LOG_FILE, "C:\\Orbit\\docs\\guide.txt"},
                              {LOG_DIRECTORY, "C:\\Orbit\\docs"},
                              {LOG_FILE, "C:\\Orbit\\orbit.exe"},
                              {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.exe"), "MZ uninstaller");
    EXPECT_EQ(contents("C:\\Orbit\\docs\\guide.txt"), "read me");

    // The shortcut goes to the host, which keeps each field in saved_links.
    ASSERT_EQ(host.saved_links.size(), 1u);
    const HostShellLink& link = host.saved_links[0];
    EXPECT_EQ(link.path, "C:\\Menu\\Orbit\\Editor.lnk");
    EXPECT_EQ(link.target_path, "C:\\Orbit\\orbit.exe");
    EXPECT_EQ(link.working_dir, "C:\\Orbit");
    EXPECT_EQ(link.arguments, "--edit");
    EXPECT_EQ(link.description, "Orbit Editor");

    EXPECT_STREQ(installer.header.install_dir, "C:\\Orbit");
    EXPECT_TRUE(installer.install_finished);
    EXPECT_EQ(recorded_ui.completed_button_calls, 1);
    EXPECT_FALSE(installer.outcome.package_damaged);
    EXPECT_EQ(installer.outcome.files_failed + installer.outcome.directories_failed +
                  installer.outcome.shortcuts_failed, 0u);
    // The run leaves the current directory at install_dir, with no trailing backslash.
    char cwd[256];
    ASSERT_TRUE(current_directory(cwd, sizeof cwd));
    EXPECT_STREQ(cwd, "C:\\Orbit");
}

TEST_F(InstallTest, TrailingBackslashOfInstallDirMakesNoDifference) {
    // Both spellings give a root entry with one trailing backslash, and header.install_dir is
    // stored without it.
    for (const char* install_dir : {"C:\\Orbit", "C:\\Orbit\\"}) {
        SCOPED_TRACE(install_dir);
        install(package(install_dir, [](PackageWriter&) {}));
        EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"),
                  std::string("\x03\x09\x00" "C:\\Orbit\\", 12));
        EXPECT_STREQ(installer.header.install_dir, "C:\\Orbit");
        // The second pass finds the first pass's log, and its root entry is not repeated.
        reset_installer();
    }
}

TEST_F(InstallTest, InstallDirIsMadeComponentByComponent) {
    // Only C:\Programs exists beforehand; Orbit and then Editor are created below it.
    std::filesystem::create_directories(host_path("C:\\Programs"));
    install(package("C:\\Programs\\Orbit\\Editor", [](PackageWriter& w) { w.file("a.txt", "a"); }));
    EXPECT_EQ(contents("C:\\Programs\\Orbit\\Editor\\a.txt"), "a");
    // Only the first byte is checked, which shows that a.txt is the log's first entry.
    EXPECT_EQ(contents("C:\\Programs\\Orbit\\Editor\\__uninst.dat").substr(0, 1), std::string(1, LOG_FILE));
}

TEST_F(InstallTest, ForwardSlashInInstallDirDoesNotSplitIt) {
    // "C:/FcBase/Editor" is one component, which the system reads as a path of its own: its
    // folder must exist, and the log keeps install_dir as it is spelt.
    std::filesystem::create_directories(host_path("C:\\FcBase"));
    install(package("C:/FcBase/Editor", [](PackageWriter& w) {
        w.directory("docs");
        w.file("a.txt", "a");
        w.parent();
    }));
    EXPECT_EQ(contents("C:\\FcBase\\Editor\\docs\\a.txt"), "a");
    EXPECT_FALSE(installer.outcome.package_damaged);
    // Each entry joins install_dir as spelt to a backslash and the relative path, which mixes the
    // separators.
    EXPECT_EQ(contents("C:\\FcBase\\Editor\\__uninst.dat"), log_bytes({{LOG_FILE, "C:/FcBase/Editor\\docs\\a.txt"},
                                                                       {LOG_DIRECTORY, "C:/FcBase/Editor\\docs"},
                                                                       {LOG_INSTALL_ROOT, "C:/FcBase/Editor\\"}}));
    EXPECT_STREQ(installer.header.install_dir, "C:/FcBase/Editor");
    reset_installer();

    // Spelt otherwise than the walk took it, the folder is logged as the system names it (and
    // the earlier installation's entries, spelt as it spelt them, are kept).
    std::filesystem::create_directories(host_path("C:\\A"));
    // C:\A is created first so that the walk can pass through it before going back up with "..".
    install(package("C:\\A\\..\\FcBase\\.\\Editor", [](PackageWriter& w) { w.file("b.txt", "b"); }));
    // The earlier run's entries open the new log unchanged; its old root entry is dropped, and the
    // new file and root follow.
    EXPECT_EQ(contents("C:\\FcBase\\Editor\\__uninst.dat"), log_bytes({{LOG_FILE, "C:/FcBase/Editor\\docs\\a.txt"},
                                                                       {LOG_DIRECTORY, "C:/FcBase/Editor\\docs"},
                                                                       {LOG_FILE, "C:\\FcBase\\Editor\\b.txt"},
                                                                       {LOG_INSTALL_ROOT, "C:\\FcBase\\Editor\\"}}));
    reset_installer();

    // Handed whole, "/Orbit/Editor" is read from the drive's root, where C:\Orbit is missing.
    install(package("C:\\Programs\\/Orbit/Editor", [](PackageWriter& w) { w.file("a.txt", "a"); }));
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_UNREACHABLE);
    // Nothing is created at C:\Orbit, although the path read as a whole names it.
    EXPECT_FALSE(exists("C:\\Orbit"));
}

TEST_F(InstallTest, DriveRootAsInstallDir) {
    std::filesystem::create_directories(host_path("D:\\"));
    install(package("D:\\", [](PackageWriter& w) {
        w.directory("sub");
        w.file("x", "x");
        w.parent();
    }));
    EXPECT_EQ(contents("D:\\sub\\x"), "x");
    EXPECT_EQ(contents("D:\\__uninst.dat"), log_bytes({{LOG_FILE, "D:\\sub\\x"},
                                                      {LOG_DIRECTORY, "D:\\sub"},
                                                      {LOG_INSTALL_ROOT, "D:\\"}}));
    // The log keeps the drive root as D:\, while the header is trimmed to D:.
    EXPECT_STREQ(installer.header.install_dir, "D:");
}

TEST_F(InstallTest, InstallDirWithoutDriveLiesBelowTheStartingDirectory) {
    std::filesystem::create_directories(host_path("C:\\Users\\me\\Orbit\\Orbit"));  // its own name inside
    // A relative install_dir is resolved against this directory.
    ASSERT_TRUE(change_directory("C:\\Users\\me"));
    install(package("Orbit\\", [](PackageWriter& w) {
        w.file("__uninst.exe", "MZ");
        w.directory("Orbit");
        w.file("a", "1");
        w.parent();
    }));
    EXPECT_EQ(contents("C:\\Users\\me\\Orbit\\Orbit\\a"), "1");
    // The log and the registration name the folder as the system does: absolute.
    EXPECT_EQ(contents("C:\\Users\\me\\Orbit\\__uninst.dat"),
              log_bytes({{LOG_FILE, "C:\\Users\\me\\Orbit\\Orbit\\a"},
                         {LOG_DIRECTORY, "C:\\Users\\me\\Orbit\\Orbit"},
                         {LOG_INSTALL_ROOT, "C:\\Users\\me\\Orbit\\"}}));
    // The one registration comes from the top-level __uninst.exe, and its command is the absolute
    // path in quotes.
    ASSERT_EQ(host.machine_registry.size(), 1u);
    EXPECT_EQ(std::get<std::string>(host.machine_registry.begin()->second.at("UninstallString")),
              "\"C:\\Users\\me\\Orbit\\__uninst.exe\"");
    // The header keeps the relative spelling, without its trailing backslash.
    EXPECT_STREQ(installer.header.install_dir, "Orbit");
}

TEST_F(InstallTest, DirectoryThatLeadsElsewhereEndsTheWalk) {
    // A link planted in install_dir, as a junction would be on Windows: its name is plain, but
    // entering it does not lead below install_dir.
    std::filesystem::create_directories(host_path("C:\\Elsewhere"));
    std::filesystem::create_directories(host_path("C:\\Orbit"));
    std::filesystem::create_directory_symlink(host_path("C:\\Elsewhere"), host_path("C:\\Orbit\\data"));
    install(package("C:\\Orbit", [](PackageWriter& w) {
        w.directory("data");
        w.file("planted.txt", "outside");
        w.parent();
        w.file("after.txt", "never");
    }));
    // Entering data counts as damage and stops the walk, so after.txt, which follows the closing
    // parent, is never written.
    EXPECT_TRUE(installer.outcome.package_damaged);
    // planted.txt never reached the link's target.
    EXPECT_TRUE(tree("C:\\Elsewhere").empty());
    EXPECT_FALSE(exists("C:\\Orbit\\after.txt"));
    // Not logged either: the uninstaller must not take away what the installation did not make.
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
}

TEST_F(InstallTest, UnreachableInstallDirInstallsNothingAnywhere) {
    // No folder for drive Q: exists under drives, so install_dir cannot be reached.
    install([](PackageWriter& w) {
        w.header({"Orbit", "Q:\\Orbit", "", "", ""});
        w.u32(1);
        w.shortcut({"C:\\Orbit.lnk", "Q:\\Orbit\\orbit.exe", "", "", ""});
        w.file("orbit.exe", "MZ");
    });
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_UNREACHABLE);
    EXPECT_TRUE(installer.install_finished);
    EXPECT_TRUE(host.saved_links.empty());
    // The run still finishes, but no shortcut, file or log appears under C:.
    EXPECT_TRUE(tree("C:\\").empty());
}

TEST_F(InstallTest, InstallDirComponentsUpToTheirBuffer) {
    // A component of dots is as long as it likes and, its trailing dots dropped, leads nowhere:
    // only its length decides whether C:\Orbit is reached behind it.
    auto component = [](size_t length) { return std::string(length, '.'); };
    // One character below the buffer size is accepted, and C:\Orbit is reached behind the dots.
    install(package("C:\\" + component(DIR_COMPONENT_BUFFER_SIZE - 1) + "\\Orbit", [](PackageWriter& w) {
        w.file("f", "in");
    }));
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_USED);
    EXPECT_EQ(contents("C:\\Orbit\\f"), "in");
    reset_installer();
    // The first run's folder is removed so that the check below sees an empty drive.
    std::filesystem::remove_all(host_path("C:\\Orbit"));

    // At exactly the buffer size the component is refused, and nothing is made.
    install(package("C:\\" + component(DIR_COMPONENT_BUFFER_SIZE) + "\\Orbit", [](PackageWriter& w) {
        w.file("f", "out");
    }));
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_UNREACHABLE);
    EXPECT_TRUE(tree("C:\\").empty());
}

TEST_F(InstallTest, DirectoriesUpToACurrentPathOf16383Characters) {
    // C:\Orbit\ and 81 names of 200 characters, each with its backslash: 16290 characters.
    const std::vector<std::string> names(81, std::string(200, 'n'));
    // 16290 + 92 + 1 = 16383, one below CURRENT_PATH_BUFFER_SIZE as asserted below; 93 characters
    // give 16384.
    const std::string fits(92, 'f'), too_long(93, 't');  // to 16383 and to 16384
    install(package("C:\\Orbit", [&](PackageWriter& w) {
        for (const std::string& name : names) w.directory(name);
        w.directory(fits);
        w.file("deepest", "d");
        w.parent();
        w.directory(too_long);
        w.file("beyond", "b");
        w.parent();
        for (size_t i = 0; i < names.size(); ++i) w.parent();
    }));
    EXPECT_FALSE(installer.outcome.package_damaged);
    // Only too_long fails as a directory and only beyond, inside it, fails as a file. The walk is
    // not damaged and climbs back out through every parent.
    EXPECT_EQ(installer.outcome.directories_failed, 1u);
    EXPECT_EQ(installer.outcome.files_failed, 1u);
    std::string deepest = "C:\\Orbit\\";
    for (const std::string& name : names) deepest += name + "\\";
    deepest += fits + "\\";
    ASSERT_EQ(deepest.size(), CURRENT_PATH_BUFFER_SIZE - 1);
    std::string log = contents("C:\\Orbit\\__uninst.dat");
    // Only the start of the log is compared: three header bytes, the 16383-character folder and
    // the seven characters of deepest.
    EXPECT_EQ(log.substr(0, 3 + deepest.size() + 7), log_bytes({{LOG_FILE, deepest + "deepest"}}));
    reset_installer();
    remove_deep_tree(drives / "C/Orbit");
}

// size is both the file's length and package_total, and draws lists the values recorded at each
// redraw of the progress bar.
struct ChunkCase {
    uint32_t size;
    std::vector<uint32_t> draws;
};

class ChunkTest : public InstallTest, public testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkTest, RedrawsTheBarAfterEveryChunk) {
    const ChunkCase& c = GetParam();
    std::string data = incompressible_bytes(c.size);
    // package_total is set to the one file's size, so the bar's total matches the data.
    install(package("C:\\Orbit", [&](PackageWriter& w) { w.file("data.bin", data); }), c.size);
    EXPECT_EQ(recorded_ui.progress_draws, c.draws);
    EXPECT_EQ(contents("C:\\Orbit\\data.bin"), data);
    EXPECT_EQ(installer.bytes_done, c.size);
}

// Redraws come every 32768 bytes plus one at the end of a partial chunk: 100000 gives 32768,
// 65536, 98304 and 100000, and an empty file draws nothing.
INSTANTIATE_TEST_SUITE_P(Sizes, ChunkTest,
                         testing::Values(ChunkCase{0, {}}, ChunkCase{32768, {32768}},
                                         ChunkCase{32769, {32768, 32769}},
                                         ChunkCase{100000, {32768, 65536, 98304, 100000}}));

TEST_F(InstallTest, KindBytesWithoutMeaningArePassedOver) {
    install(package("C:\\Orbit", [](PackageWriter& w) {
        // None of these bytes names a record kind, so they are passed over and the file after them
        // is read as usual.
        const unsigned char unknown[] = {3, 0xFF, 7};
        w.bytes(unknown, sizeof unknown);
        w.file("after.txt", "ok");
    }));
    EXPECT_EQ(contents("C:\\Orbit\\after.txt"), "ok");
    EXPECT_FALSE(installer.outcome.package_damaged);
}

TEST_F(InstallTest, UninstallerIsUnpackedButNotLoggedAtAnyDepth) {
    install(package("C:\\Orbit", [](PackageWriter& w) {
        w.directory("tools");
        w.file("__uninst.exe", "deep");
        w.file("__UNINST.EXE", "other case");
        w.parent();
    }));
    EXPECT_EQ(contents("C:\\Orbit\\tools\\__uninst.exe"), "other case");  // one file to Windows
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, "C:\\Orbit\\tools\\__UNINST.EXE"},
                                                             {LOG_DIRECTORY, "C:\\Orbit\\tools"},
                                                             {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
    // Only an uninstaller at the top is one that the system's list can start.
    EXPECT_TRUE(host.machine_registry.empty());
}

// Neither directories nor files are deduplicated: each record adds an entry, and the second write
// of f replaces its content.
TEST_F(InstallTest, DuplicatesAreLoggedAsOftenAsTheyCome) {
    install(package("C:\\Orbit", [](PackageWriter& w) {
        w.directory("d");
        w.parent();
        w.directory("d");
        w.file("f", "1");
        w.file("f", "22");
        w.parent();
    }));
    EXPECT_EQ(contents("C:\\Orbit\\d\\f"), "22");
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, "C:\\Orbit\\d\\f"},
                                                             {LOG_FILE, "C:\\Orbit\\d\\f"},
                                                             {LOG_DIRECTORY, "C:\\Orbit\\d"},
                                                             {LOG_DIRECTORY, "C:\\Orbit\\d"},
                                                             {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
}

TEST_F(InstallTest, ParentAboveInstallDirEndsTheWalk) {
    // The second parent would climb above install_dir, which counts as damage. escaped.exe is
    // written neither above nor inside install_dir, and the log is still written.
    install(package("C:\\Programs\\Orbit", [](PackageWriter& w) {
        w.directory("d");
        w.parent();
        w.parent();
        w.file("escaped.exe", "MZ");
    }));
    EXPECT_TRUE(installer.outcome.package_damaged);
    EXPECT_FALSE(exists("C:\\Programs\\escaped.exe"));
    EXPECT_FALSE(exists("C:\\Programs\\Orbit\\escaped.exe"));
    EXPECT_TRUE(exists("C:\\Programs\\Orbit\\__uninst.dat"));
}

class UnsafeNameTest : public InstallTest, public testing::WithParamInterface<std::string> {};

// Each name is tried once as a file record and once as a directory record. The walk stops at it,
// the file before it stays, and the shortcut and log still follow.
TEST_P(UnsafeNameTest, EndsTheWalkWithoutCreatingIt) {
    const std::string& name = GetParam();
    for (bool as_directory : {false, true}) {
        SCOPED_TRACE(as_directory ? "directory" : "file");
        install([&](PackageWriter& w) {
            w.header({"Orbit", "C:\\Programs\\Orbit", "", "", ""});
            w.u32(1);
            w.shortcut({"C:\\Orbit.lnk", "C:\\Programs\\Orbit\\before.txt", "", "", ""});
            w.file("before.txt", "kept");
            if (as_directory)
                w.directory(name);
            else
                w.file(name, "evil");
            w.file("after.txt", "never");
        });
        EXPECT_TRUE(installer.outcome.package_damaged);
        EXPECT_TRUE(exists("C:\\Programs\\Orbit\\before.txt"));
        EXPECT_FALSE(exists("C:\\Programs\\Orbit\\after.txt"));
        // The exact tree shows that the refused name left nothing behind in any form.
        EXPECT_EQ(tree("C:\\"), (std::vector<std::string>{"Orbit.lnk", "Programs", "Programs/Orbit",
                                                           "Programs/Orbit/__uninst.dat", "Programs/Orbit/before.txt"}));
        EXPECT_EQ(host.saved_links.size(), 1u);  // the shortcut phase and the log still come
        // Fifteen bytes: three header bytes and the twelve characters of C:\Orbit.lnk, the first
        // entry.
        EXPECT_EQ(contents("C:\\Programs\\Orbit\\__uninst.dat").substr(0, 15), log_bytes({{LOG_FILE, "C:\\Orbit.lnk"}}));
        // The drive and the link list are cleared so that the second pass starts from the same
        // state.
        std::filesystem::remove_all(host_path("C:\\Programs"));
        std::filesystem::remove(host_path("C:\\Orbit.lnk"));
        reset_installer();
        host.saved_links.clear();
    }
}

// The names cover empty and dot names, separators, a drive prefix, control characters, trailing
// dots or spaces and reserved device names.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeNameTest,
                         testing::Values("", ".", "..", "..\\x", "a/b", "C:x", std::string("tab\tname"),
                                         std::string("\x7F"), "...", ". .", "NUL", "com1.txt"));

TEST_F(InstallTest, FileThatCannotBeCreatedIsCountedLoggedAndTheWalkGoesOn) {
    std::filesystem::create_directories(host_path("C:\\Orbit\\busy"));  // a directory where the file should go
    install(package("C:\\Orbit", [](PackageWriter& w) {
        w.file("busy", std::string(40000, 'b'));
        w.file("next", "n");
    }), 40001);
    EXPECT_EQ(installer.outcome.files_failed, 1u);
    EXPECT_EQ(contents("C:\\Orbit\\next"), "n");
    EXPECT_EQ(installer.bytes_done, 40001u);  // its data was consumed and counted all the same
    // Logged all the same: a file held open by a running program is the uninstaller's to remove.
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, "C:\\Orbit\\next"},
                                                             {LOG_FILE, "C:\\Orbit\\busy"},
                                                             {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
}

// docs is a plain file, so the directory record fails and everything up to its matching parent is
// skipped. Two directories and two files are counted as failed, none of them is logged, and
// top.txt is still written.
TEST_F(InstallTest, DirectoryThatCannotBeEnteredIsSkippedWithItsContents) {
    std::filesystem::create_directories(host_path("C:\\Orbit"));
    write_file(host_path("C:\\Orbit\\docs"), "a file in the way");
    install(package("C:\\Orbit", [](PackageWriter& w) {
        w.directory("docs");
        w.file("guide.txt", "g");
        w.directory("deeper");
        w.file("more.txt", "m");
        w.parent();
        w.parent();
        w.file("top.txt", "t");
    }));
    EXPECT_EQ(installer.outcome.directories_failed, 2u);
    EXPECT_EQ(installer.outcome.files_failed, 2u);
    EXPECT_FALSE(exists("C:\\Orbit\\guide.txt"));
    EXPECT_FALSE(exists("C:\\Orbit\\more.txt"));
    EXPECT_EQ(contents("C:\\Orbit\\top.txt"), "t");
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, "C:\\Orbit\\top.txt"},
                                                             {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
}

TEST_F(InstallTest, DirectoryBeyondTheCurrentPathBufferIsSkipped) {
    install(package("C:\\Orbit", [](PackageWriter& w) {
        // A name of CURRENT_PATH_BUFFER_SIZE characters cannot fit after C:\Orbit\, so the
        // directory and its file fail while the walk goes on to after.
        w.directory(std::string(CURRENT_PATH_BUFFER_SIZE, 'n'));
        w.file("inside", "i");
        w.parent();
        w.file("after", "a");
    }));
    EXPECT_EQ(installer.outcome.directories_failed, 1u);
    EXPECT_EQ(installer.outcome.files_failed, 1u);
    EXPECT_FALSE(exists("C:\\Orbit\\inside"));
    EXPECT_EQ(contents("C:\\Orbit\\after"), "a");
}

class DamagedPackageTest : public InstallTest {
protected:
    // A package whose big file spans several 100 KB blocks, then a second file.
    std::string write_package() {
        return write(package("C:\\Orbit", [&](PackageWriter& w) {
            w.file("small.txt", "s");
            w.file("big.bin", big);
            w.file("last.txt", "l");
        }), 1);
    }

    // Installs raw bytes and checks what every kind of damage shares: the damage is reported, the
    // run finishes, last.txt is never reached and only the two files begun before the damage are
    // logged.
    void install_damaged(const std::string& bytes) {
        std::string path = files / "setup.exe";
        write_file(path, bytes);
        open_file(path);
        run_installation();
        EXPECT_TRUE(installer.outcome.package_damaged);
        EXPECT_TRUE(installer.install_finished);
        EXPECT_FALSE(exists("C:\\Orbit\\last.txt"));
        EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, "C:\\Orbit\\big.bin"},
                                                                 {LOG_FILE, "C:\\Orbit\\small.txt"},
                                                                 {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
    }

    const std::string big = incompressible_bytes(400000);
};

TEST_F(DamagedPackageTest, TruncatedFileKeepsOnlyTheBytesThatArrived) {
    std::string bytes = read_file(write_package());
    // Half the package cuts big.bin off partway, and what was written must be a prefix of the
    // original.
    install_damaged(bytes.substr(0, bytes.size() / 2));
    std::string written = contents("C:\\Orbit\\big.bin");
    EXPECT_LT(written.size(), big.size());
    EXPECT_EQ(written, big.substr(0, written.size()));
}

TEST_F(DamagedPackageTest, FlippedByteIsDamage) {
    std::string bytes = read_file(write_package());
    // A single flipped bit three quarters of the way in is detected with the same outcome as
    // truncation.
    bytes[bytes.size() * 3 / 4] ^= 0x40;
    install_damaged(bytes);
}

TEST_F(InstallTest, StreamEndingInsideARecordIsDamage) {
    // Each entry ends the stream inside a record; every cut is damage, and the log is still
    // written.
    const std::pair<const char*, std::function<void(PackageWriter&)>> cut_records[] = {
        {"file kind byte alone", [](PackageWriter& w) { w.bytes(&RECORD_FILE, 1); }},
        {"file size cut short", [](PackageWriter& w) { w.bytes("\0\x05\0", 3); }},
        {"file name cut short", [](PackageWriter& w) { w.bytes("\0\0\0\0\0\x09\0abc", 10); }},
        {"file content cut short", [](PackageWriter& w) {
             // The record announces ten bytes of content, but only five follow.
             w.file_record("f", 10);
             w.bytes("12345");
         }},
        {"directory kind byte alone", [](PackageWriter& w) { w.bytes(&RECORD_DIRECTORY, 1); }},
    };
    for (const auto& [why, record] : cut_records) {
        SCOPED_TRACE(why);
        install(package("C:\\Orbit", record));
        EXPECT_TRUE(installer.outcome.package_damaged);
        EXPECT_TRUE(exists("C:\\Orbit\\__uninst.dat"));
        reset_installer();
    }
}

}  // namespace

// An elevated installer in a folder another user controls would hand that user the product and
// the uninstaller that an administrator runs later.
class InstallFolderTest : public InstallTest {
protected:
    // The top-level uninstaller makes a successful run register in machine_registry, and docs
    // gives the run a folder inside install_dir.
    PackageContent orbit_in(const std::string& install_dir) {
        return package(install_dir, [](PackageWriter& w) {
            w.file("__uninst.exe", "MZ");
            w.directory("docs");
            w.file("guide.txt", "g");
            w.parent();
        });
    }
};

TEST_F(InstallFolderTest, FoldersItMakesForInstallDirAreProtected) {
    std::filesystem::create_directories(host_path("C:\\Tools"));
    // Only C:\Tools exists beforehand, so the run makes Apps and Orbit.
    install(orbit_in("C:\\Tools\\Apps\\Orbit"));
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_USED);
    // Those above it that it made too; not the folders inside, which take over its rights.
    EXPECT_EQ(host.protected_folders, (std::set<std::string>{host_path("C:\\Tools\\Apps"), host_path("C:\\Tools\\Apps\\Orbit")}));
}

TEST_F(InstallFolderTest, ExistingFolderIsUsedOnlyWhenATrustedOwnerHasIt) {
    std::filesystem::create_directories(host_path("C:\\Orbit"));
    // Marks C:\Orbit as owned by another user, so the install is refused before anything is
    // written or registered.
    host.folders_of_others.insert(host_path("C:\\Orbit"));
    install(orbit_in("C:\\Orbit"));
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_OF_ANOTHER);
    EXPECT_TRUE(tree("C:\\Orbit").empty());
    EXPECT_TRUE(host.machine_registry.empty());
    reset_installer();

    // A folder of another user on the way is that user's to change; the rule is the owner of
    // install_dir itself.
    host.folders_of_others = {host_path("C:\\Orbit")};
    // Editor is made by the run, so its owner is not the other user.
    install(orbit_in("C:\\Orbit\\Editor"));
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_USED);
}

TEST_F(InstallFolderTest, ALinkOnTheWayOrAtTheEndIsRefused) {
    // Links stand for the junctions a user may plant: into a folder of Windows' own.
    std::filesystem::create_directories(host_path("C:\\Windows\\System32\\victim"));
    write_file(host_path("C:\\Windows\\System32\\victim\\victim.dll"), "original");
    std::filesystem::create_directory_symlink(host_path("C:\\Windows\\System32\\victim"), host_path("C:\\Orbit"));
    std::filesystem::create_directories(host_path("C:\\Tools"));
    std::filesystem::create_directory_symlink(host_path("C:\\Windows\\System32\\victim"), host_path("C:\\Tools\\Apps"));
    // C:\Orbit is itself a link, C:\Orbit\Editor passes through it and C:\Tools\Apps\Orbit passes
    // through the Apps link. Each is refused, and the target keeps only its unchanged victim.dll.
    for (const char* install_dir : {"C:\\Orbit", "C:\\Orbit\\Editor", "C:\\Tools\\Apps\\Orbit"}) {
        SCOPED_TRACE(install_dir);
        install(orbit_in(install_dir));
        EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_THROUGH_LINK);
        EXPECT_EQ(tree("C:\\Windows\\System32\\victim"), std::vector<std::string>{"victim.dll"});
        EXPECT_EQ(contents("C:\\Windows\\System32\\victim\\victim.dll"), "original");
        EXPECT_TRUE(host.machine_registry.empty());
        reset_installer();
    }
}
