#include "install/registration.h"

#include "package/program_resources.h"
#include "package/version_info.h"
#include "package/uninstall_entry.h"
#include "tests/unit/install_fixture.h"
#include "tools/caskerel/version_resource.h"

namespace {

const std::string UNINSTALL_KEY = std::string(UNINSTALL_LIST_KEY) + "\\";

// The installer's version resource as caskerel build writes it.
std::string version_resource_of(const std::string& version) {
    std::string problem;
    return *version_resource({"Orbit", "Orbit Ltd", "Orbit Setup", parse_product_version(version, problem)});
}

TEST_F(InstallTest, InstallationWithItsUninstallerIsRegistered) {
    // The installer reads its version from the resource that caskerel build writes.
    host.own_resources[{RESOURCE_VERSION, VERSION_RESOURCE_NUMBER}] = version_resource_of("2.1.0-rc1");
    const PackageContent with_uninstaller = package({"Orbit", "C:\\Orbit", "", "https://orbit.example", "Orbit Ltd"}, {},
                                                    [](PackageWriter& w) { w.file("__uninst.exe", "MZ"); });
    install(with_uninstaller, 1025);  // rounded up to whole kilobytes
    const std::map<std::string, HostRegistryValue> expected = {
        {"DisplayName", "Orbit"},
        {"UninstallString", "\"C:\\Orbit\\__uninst.exe\""},
        {"DisplayIcon", "C:\\Orbit\\__uninst.exe,0"},
        {"InstallLocation", "C:\\Orbit\\"},
        {"EstimatedSize", 2u},
        {"DisplayVersion", "2.1.0-rc1"},
        {"URLUpdateInfo", "https://orbit.example"},
        {"URLInfoAbout", "https://orbit.example"},
        {"Publisher", "Orbit Ltd"},
        {"NoModify", 1u},
        {"NoRepair", 1u},
    };
    EXPECT_EQ(host.machine_registry, (decltype(host.machine_registry){{UNINSTALL_KEY + "Orbit", expected}}));
    EXPECT_FALSE(installer.outcome.registration_failed);

    // An installer without a version resource shows none.
    host.own_resources.clear();
    host.machine_registry.clear();
    reset_installer();
    install(with_uninstaller);
    EXPECT_FALSE(host.machine_registry[UNINSTALL_KEY + "Orbit"].contains("DisplayVersion"));
    EXPECT_EQ(host.machine_registry[UNINSTALL_KEY + "Orbit"]["EstimatedSize"], HostRegistryValue(0u));
}

// caskerel build refuses a longer version than the installer reads: the longest it lets through
// is shown whole, and one byte more would show none.
TEST_F(InstallTest, TheLongestVersionIsShownWhole) {
    const PackageContent with_uninstaller = package(orbit_header(), {}, [](PackageWriter& w) { w.file("__uninst.exe", "MZ"); });
    for (size_t length : {PRODUCT_VERSION_BUFFER_SIZE - 1, PRODUCT_VERSION_BUFFER_SIZE}) {
        std::string version = "2.0.0-" + std::string(length - 6, 'x');
        host.own_resources[{RESOURCE_VERSION, VERSION_RESOURCE_NUMBER}] = version_resource_of(version);
        host.machine_registry.clear();
        reset_installer();
        install(with_uninstaller);
        std::map<std::string, HostRegistryValue>& entry = host.machine_registry[UNINSTALL_KEY + "Orbit"];
        if (length < PRODUCT_VERSION_BUFFER_SIZE)
            EXPECT_EQ(entry["DisplayVersion"], HostRegistryValue(version));
        else
            EXPECT_FALSE(entry.contains("DisplayVersion"));
    }
}

TEST_F(InstallTest, NoRegistrationWithoutAWholeUninstaller) {
    const std::string uninstaller = incompressible_bytes(200000);
    const PackageContent with_uninstaller =
        package(orbit_header(), {}, [&](PackageWriter& w) { w.file("__uninst.exe", uninstaller); });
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

// Without a whole log, no uninstaller could remove a registered product; the journal stays for it.
TEST_F(InstallTest, NoRegistrationWithoutAWholeLog) {
    std::filesystem::create_directories(host_path("C:\\Orbit\\__uninst.dat"));  // a folder in its place
    install(package(orbit_header(), {}, [](PackageWriter& w) {
        w.file("__uninst.exe", "MZ");
        w.file("orbit.txt", "o");
    }));
    EXPECT_EQ(contents("C:\\Orbit\\orbit.txt"), "o");
    EXPECT_TRUE(installer.outcome.log_unwritten);
    EXPECT_TRUE(host.machine_registry.empty());
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.jnl"),
              log_bytes({{LOG_INSTALL_ROOT, "C:\\Orbit\\"}, {LOG_FILE, "C:\\Orbit\\orbit.txt"}}));
}

// The list of installed programs is shared with every other product on the machine.
class RegistrationTest : public testing::Test {
protected:
    void SetUp() override { host = {}; }

    static void register_other(const std::string& key, const std::string& uninstall_string) {
        host.machine_registry[UNINSTALL_KEY + key] = {{"DisplayName", key}, {"UninstallString", uninstall_string}};
    }

    // The key names of the list whose UninstallString names `uninstaller`.
    static std::vector<std::string> keys_naming(const std::string& uninstaller) {
        std::vector<std::string> keys;
        for (const auto& [key, values] : host.machine_registry)
            if (values.contains("UninstallString") &&
                std::get<std::string>(values.at("UninstallString")) == "\"" + uninstaller + "\"")
                keys.push_back(key.substr(UNINSTALL_KEY.size()));
        return keys;
    }
};

TEST_F(RegistrationTest, KeyNameReplacesCharactersTheListCannotTake) {
    EXPECT_TRUE(register_uninstall({"Orbit: 2/3 (x64) 100% & ~`!@#$;^*?\\ok", "C:\\O\\__uninst.exe", "", "w", "p", 0}));
    ASSERT_EQ(host.machine_registry.size(), 1u);
    EXPECT_EQ(host.machine_registry.begin()->first, UNINSTALL_KEY + "Orbit__2_3__x64__100" + std::string(15, '_') + "ok");
    EXPECT_EQ(std::get<std::string>(host.machine_registry.begin()->second.at("DisplayName")),
              "Orbit: 2/3 (x64) 100% & ~`!@#$;^*?\\ok");
}

TEST_F(RegistrationTest, EmptyNameIsNotRegistered) {
    EXPECT_FALSE(register_uninstall({"", "C:\\O\\__uninst.exe", "", "w", "p", 0}));
    EXPECT_TRUE(host.machine_registry.empty());
}

TEST_F(RegistrationTest, AnotherProgramsEntryIsNeverChanged) {
    struct Case {
        const char *taken, *product, *stem;
        bool with_uninstall_string;
    };
    // Taken by name, by a name that differs only in case, by another product whose name becomes
    // the same key ("Orbit _x64_"), and by an entry that names no uninstaller at all.
    const Case cases[] = {{"7-Zip", "7-Zip", "7-Zip", true},
                          {"orbit", "ORBIT", "ORBIT", true},
                          {"Orbit__x64_", "Orbit (x64)", "Orbit__x64_", true},
                          {"Legacy", "Legacy", "Legacy", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        host = {};
        register_other(c.taken, "\"C:\\Program Files\\Other\\Uninstall.exe\"");
        if (!c.with_uninstall_string) host.machine_registry[UNINSTALL_KEY + c.taken].erase("UninstallString");
        auto before = host.machine_registry;
        EXPECT_TRUE(register_uninstall({c.product, "C:\\Fake\\__uninst.exe", "", "", "", 0}));
        EXPECT_EQ(host.machine_registry.at(UNINSTALL_KEY + c.taken), before.at(UNINSTALL_KEY + c.taken));
        std::vector<std::string> ours = keys_naming("C:\\Fake\\__uninst.exe");
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_EQ(ours[0].substr(0, ours[0].size() - 9) + "_", std::string(c.stem) + "_");
        EXPECT_EQ(ours[0].size(), strlen(c.stem) + 9);  // "_" and eight hexadecimal digits
    }
}

TEST_F(RegistrationTest, TwoFoldersTwoEntriesEachKeptOnAnotherRun) {
    ASSERT_TRUE(register_uninstall({"Orbit", "C:\\Orbit\\__uninst.exe", "", "", "", 0}));
    ASSERT_TRUE(register_uninstall({"Orbit", "D:\\Orbit\\__uninst.exe", "", "", "", 0}));
    std::vector<std::string> first = keys_naming("C:\\Orbit\\__uninst.exe"), second = keys_naming("D:\\Orbit\\__uninst.exe");
    EXPECT_EQ(first, std::vector<std::string>{"Orbit"});
    ASSERT_EQ(second.size(), 1u);
    // Installed again, in any case: each keeps its key, the second's derived from its folder alone.
    ASSERT_TRUE(register_uninstall({"Orbit", "d:\\orbit\\__uninst.exe", "", "", "", 0}));
    ASSERT_TRUE(register_uninstall({"Orbit", "C:\\Orbit\\__uninst.exe", "", "", "", 0}));
    EXPECT_EQ(host.machine_registry.size(), 2u);
    EXPECT_EQ(keys_naming("C:\\Orbit\\__uninst.exe"), first);
    EXPECT_EQ(keys_naming("d:\\orbit\\__uninst.exe"), second);
}

TEST_F(RegistrationTest, AnEarlierVersionsEntryUnderAnotherNameGoes) {
    ASSERT_TRUE(register_uninstall({"Quillpad", "C:\\Quillpad\\__uninst.exe", "", "", "", 0}));
    register_other("Unrelated", "\"C:\\Unrelated\\__uninst.exe\"");
    ASSERT_TRUE(register_uninstall({"Quillpad 2.0", "C:\\Quillpad\\__uninst.exe", "", "", "", 0}));
    EXPECT_EQ(keys_naming("C:\\Quillpad\\__uninst.exe"), std::vector<std::string>{"Quillpad_2.0"});
    EXPECT_TRUE(host.machine_registry.contains(UNINSTALL_KEY + "Unrelated"));
}

TEST_F(RegistrationTest, NamesOverTheRegistrysLimitAreCut) {
    const std::string name(300, 'n');
    ASSERT_TRUE(register_uninstall({name.c_str(), "C:\\A\\__uninst.exe", "", "", "", 0}));
    EXPECT_EQ(keys_naming("C:\\A\\__uninst.exe"), std::vector<std::string>{std::string(MAX_KEY_NAME_LENGTH, 'n')});
    ASSERT_TRUE(register_uninstall({name.c_str(), "C:\\B\\__uninst.exe", "", "", "", 0}));
    std::vector<std::string> second = keys_naming("C:\\B\\__uninst.exe");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].size(), MAX_KEY_NAME_LENGTH);
    // A UTF-8 character is not cut in two.
    ASSERT_TRUE(register_uninstall({(std::string(254, 'u') + "\xC3\xA9").c_str(), "C:\\U\\__uninst.exe", "", "", "", 0}));
    EXPECT_EQ(keys_naming("C:\\U\\__uninst.exe"), std::vector<std::string>{std::string(254, 'u')});
}

TEST_F(RegistrationTest, BothNamesTakenIsAFailureThatChangesNothing) {
    ASSERT_TRUE(register_uninstall({"Orbit", "C:\\First\\__uninst.exe", "", "", "", 0}));
    ASSERT_TRUE(register_uninstall({"Orbit", "C:\\Second\\__uninst.exe", "", "", "", 0}));
    std::string taken = keys_naming("C:\\Second\\__uninst.exe")[0];
    // Another program in the second's place, which this folder would take.
    host.machine_registry[UNINSTALL_KEY + taken]["UninstallString"] = std::string("\"C:\\Other\\x.exe\"");
    auto before = host.machine_registry;
    EXPECT_FALSE(register_uninstall({"Orbit", "C:\\Second\\__uninst.exe", "", "", "", 0}));
    EXPECT_EQ(host.machine_registry, before);
}

}  // namespace
