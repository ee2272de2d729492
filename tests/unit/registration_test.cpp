#include "install/registration.h"
#include "tests/unit/install_fixture.h"

namespace {

const std::string UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TEST_F(InstallTest, InstallationWithItsUninstallerIsRegistered) {
    install([](PackageWriter& w) {
        w.header({"Orbit", "C:\\Orbit", "", "https://orbit.example", "Orbit Ltd"});
        w.u32(0);
        w.file("__uninst.exe", "MZ");
    });
    const std::map<std::string, HostRegistryValue> expected = {
        {"DisplayName", "Orbit"},
        {"UninstallString", "\"C:\\Orbit\\__uninst.exe\""},
        {"URLUpdateInfo", "https://orbit.example"},
        {"URLInfoAbout", "https://orbit.example"},
        {"Publisher", "Orbit Ltd"},
        {"NoModify", 1u},
        {"NoRepair", 1u},
    };
    EXPECT_EQ(host.machine_registry, (decltype(host.machine_registry){{UNINSTALL_KEY + "Orbit", expected}}));
}

TEST_F(InstallTest, NoRegistrationWithoutAWholeUninstaller) {
    const std::string uninstaller = incompressible_bytes(200000);
    auto with_uninstaller = [&](PackageWriter& w) {
        w.header({"Orbit", "C:\\Orbit", "", "", ""});
        w.u32(0);
        w.file("__uninst.exe", uninstaller);
    };
    // Cut short: what arrived is on disk, but it is no program to start.
    std::string bytes = read_file(write(with_uninstaller, 1));
    write_file(files / "setup.exe", bytes.substr(0, bytes.size() / 2));
    open_file(files / "setup.exe");
    run_installation();
    EXPECT_TRUE(installer.outcome.package_damaged);
    EXPECT_TRUE(host.machine_registry.empty());
    reset_installer();

    // Cannot be opened: a folder stands in its way.
    std::filesystem::remove_all(host_path("C:\\Orbit"));
    std::filesystem::create_directories(host_path("C:\\Orbit\\__uninst.exe"));
    install(with_uninstaller);
    EXPECT_EQ(installer.outcome.files_failed, 1u);
    EXPECT_TRUE(host.machine_registry.empty());
}

TEST_F(InstallTest, UninstallLogThatCannotBeWrittenIsAFailure) {
    std::filesystem::create_directories(host_path("C:\\Orbit\\__uninst.dat"));  // a folder in its place
    install(package("C:\\Orbit", [](PackageWriter& w) { w.file("orbit.txt", "o"); }));
    EXPECT_EQ(contents("C:\\Orbit\\orbit.txt"), "o");
    EXPECT_EQ(installer.outcome.files_failed, 1u);
}

TEST(Registration, KeyNameReplacesCharactersTheListCannotTake) {
    host = {};
    EXPECT_TRUE(register_uninstall("Orbit: 2/3 (x64) 100% & ~`!@#$;^*?\\ok", "u", "w", "p"));
    ASSERT_EQ(host.machine_registry.size(), 1u);
    EXPECT_EQ(host.machine_registry.begin()->first, UNINSTALL_KEY + "Orbit__2_3__x64__100" + std::string(15, '_') + "ok");
    EXPECT_EQ(std::get<std::string>(host.machine_registry.begin()->second.at("DisplayName")),
              "Orbit: 2/3 (x64) 100% & ~`!@#$;^*?\\ok");
}

TEST(Registration, EmptyNameIsNotRegistered) {
    host = {};
    EXPECT_FALSE(register_uninstall("", "u", "w", "p"));
    EXPECT_TRUE(host.machine_registry.empty());
}

}  // namespace
