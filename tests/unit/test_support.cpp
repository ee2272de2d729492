#include "tests/unit/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "install/installer_state.h"

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "caskerel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void reset_installer() {
    close_package();
    PackageHeader& header = installer.header;
    for (char* text : {header.product_name, header.install_dir, header.run_command, header.web_address,
                       header.publisher})
        free(text);
    for (const ShortcutEntry& entry : installer.shortcut_table)
        for (char* text : {entry.link_path, entry.target_path, entry.working_dir, entry.arguments, entry.description})
            free(text);
    for (UninstallLogEntry* entry = installer.uninstall_log; entry;) {
        UninstallLogEntry* next = entry->next;
        free(entry->path);
        free(entry);
        entry = next;
    }
    installer = InstallerState{};
}
