// Every key of the manifest has an option of build named after it, which replaces the manifest's
// value (or adds to its list): a CI step sets the version from its tag without editing the
// manifest. What the installer holds is read back with list --json and jq.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace {

// A manifest that sets every key, in a folder of its own, so that a path relative to it differs
// from one relative to the folder the command runs in.
const char EVERY_KEY[] = R"(product_name = "Orbit"
install_dir = 'C:\Orbit'
source = "../src"
exclude = ["c.txt"]
run_command = "notepad.exe"
web_address = "https://orbit.example"
publisher = "Orbit Software"
version = "1.0"
code_page = 65001
uninstaller = true

[[shortcuts]]
link_path = '$D\A.lnk'
target_path = 'C:\Orbit\a.txt'
)";

std::string every_key_but(std::string_view line, std::string_view instead) {
    std::string manifest = EVERY_KEY;
    return manifest.replace(manifest.find(line), line.size(), instead);
}

struct KeyOption {
    const char* name;
    std::vector<std::string> options;
    std::string filter;  // what jq reads from list --json
    std::string expected;
    std::string manifest = EVERY_KEY;
};

const std::string PATHS = "[.entries[].path] | join(\" \")";

const KeyOption KEY_OPTIONS[] = {
    {"None", {}, "[.product_name, .install_dir, .run_command, .web_address, .publisher, .version] | join(\"|\")",
     "Orbit|C:\\Orbit|notepad.exe|https://orbit.example|Orbit Software|1.0"},
    {"ProductName", {"--product-name", "Orbit Deluxe"}, ".product_name", "Orbit Deluxe"},
    {"InstallDir", {"--install-dir", "D:\\Apps\\Orbit"}, ".install_dir", "D:\\Apps\\Orbit"},
    {"RunCommand", {"--run-command", ""}, ".run_command", ""},
    {"WebAddress", {"--web-address", "https://orbit.example/2"}, ".web_address", "https://orbit.example/2"},
    {"Publisher", {"--publisher", "Orbit GmbH"}, ".publisher", "Orbit GmbH"},
    // The subcommand's own option: caskerel's version is for caskerel --version alone.
    {"Version", {"--version", "2.0.0-rc1"}, ".version", "2.0.0-rc1"},
    {"CalendarVersion", {"--version", "2024.03.1"}, ".version", "2024.03.1"},
    // Relative to the folder the command runs in, not to the manifest's.
    {"Source", {"--source", "other"}, PATHS, "__uninst.exe other.txt"},
    {"SourceWithoutAManifestSource", {"--source", "other"}, PATHS, "__uninst.exe other.txt",
     "product_name = \"Orbit\"\ninstall_dir = 'C:\\Orbit'\n"},
    {"RequiredKeysFromOptionsAlone",
     {"--product-name", "Orbit", "--install-dir", "C:\\Orbit", "--source", "src"},
     "[.product_name, .install_dir] | join(\"|\")", "Orbit|C:\\Orbit", "publisher = \"Orbit Software\"\n"},
    {"Exclude", {"--exclude", "b.txt"}, PATHS, "__uninst.exe a.txt"},
    {"CodePage", {"--code-page", "1252"}, ".code_page", "1252"},
    {"NoUninstaller", {"--no-uninstaller"}, PATHS, "a.txt b.txt"},
    {"Uninstaller", {"--uninstaller"}, PATHS, "__uninst.exe a.txt b.txt",
     every_key_but("uninstaller = true", "uninstaller = false")},
    {"Shortcuts", {"--shortcuts", "{link_path = '$P\\Orbit\\B.lnk', target_path = 'C:\\Orbit\\b.txt', description = \"B\"}"},
     "[.shortcuts[] | .link_path + \">\" + .target_path + \">\" + .description] | join(\" \")",
     "$D\\A.lnk>C:\\Orbit\\a.txt> $P\\Orbit\\B.lnk>C:\\Orbit\\b.txt>B"},
};

void PrintTo(const KeyOption& c, std::ostream* out) { *out << c.name; }

class KeyOptionTest : public testing::TestWithParam<KeyOption> {
protected:
    TempDir dir;
};

TEST_P(KeyOptionTest, ReplacesTheManifestsValue) {
    const KeyOption& c = GetParam();
    write_tree(dir.path(), {{"conf/caskerel.toml", c.manifest},
                            {"src/a.txt", "a"},
                            {"src/b.txt", "b"},
                            {"src/c.txt", "c"},
                            {"other/other.txt", "o"}});

    std::vector<std::string> arguments{"build", "conf/caskerel.toml", "-o", "setup.exe"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    CommandResult built = run_caskerel_in(dir.path(), arguments);
    ASSERT_EQ(built.status, 0) << built.err;

    CommandResult read = caskerel_json({"list", "--json", dir / "setup.exe"}, c.filter);
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyOptionTest, testing::ValuesIn(KEY_OPTIONS),
                         [](const testing::TestParamInfo<KeyOption>& info) { return info.param.name; });

}  // namespace
