// Any product name, installation folder and list of installed programs: the installation's
// registration never changes another program's entry, leaves exactly one entry that names its
// uninstaller under a key that fits the registry's limit, and takes the same key when it runs
// again. The input is lines: the product's name, its folder, then "KEY=UNINSTALLSTRING" entries
// already in the list.
#include <cstdint>
#include <string>
#include <vector>

#include "install/registration.h"
#include "package/uninstall_entry.h"
#include "platform/host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else lines.back() += char(data[i]);
    }
    return lines;
}

// The keys of the list whose UninstallString names `uninstaller`.
std::vector<std::string> keys_naming(const std::string& uninstaller) {
    std::vector<std::string> keys;
    for (const auto& [key, values] : host.machine_registry) {
        auto command = values.find("UninstallString");
        if (command != values.end() && std::holds_alternative<std::string>(command->second) &&
            uninstall_string_names(std::get<std::string>(command->second).c_str(), uninstaller.c_str()))
            keys.push_back(key);
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines = lines_of(data, size);
    if (lines.size() < 2) return 0;
    for (const std::string& line : lines)
        if (line.find('\0') != std::string::npos) return 0;  // the package's strings end at a zero
    const std::string product = lines[0], uninstaller = "C:\\" + lines[1] + "\\__uninst.exe";
    const std::string list = std::string(UNINSTALL_LIST_KEY) + "\\";
    host = {};
    for (size_t i = 2; i < lines.size(); ++i) {
        size_t equals = lines[i].find('=');
        std::string key = lines[i].substr(0, equals);
        if (key.empty() || key.find('\\') != std::string::npos || key.size() > MAX_KEY_NAME_LENGTH) continue;
        host.machine_registry[list + key]["DisplayName"] = key;
        if (equals != std::string::npos) host.machine_registry[list + key]["UninstallString"] = lines[i].substr(equals + 1);
    }
    auto others = host.machine_registry;
    for (const std::string& key : keys_naming(uninstaller)) others.erase(key);

    bool registered = register_uninstall(product.c_str(), uninstaller.c_str(), "", "");
    for (const auto& [key, values] : others) {
        auto now = host.machine_registry.find(key);
        if (now == host.machine_registry.end() || now->second != values) fuzz_fail("changed another program's entry " + key);
    }
    if (!registered) return 0;
    std::vector<std::string> ours = keys_naming(uninstaller);
    if (ours.size() != 1) fuzz_fail(std::to_string(ours.size()) + " entries name the uninstaller");
    if (ours[0].size() - list.size() > MAX_KEY_NAME_LENGTH) fuzz_fail("a key name too long: " + ours[0]);
    if (std::get<std::string>(host.machine_registry[ours[0]]["DisplayName"]) != product) fuzz_fail("another name shown");
    auto after = host.machine_registry;
    if (!register_uninstall(product.c_str(), uninstaller.c_str(), "", "") || host.machine_registry != after)
        fuzz_fail("registered elsewhere on another run");
    return 0;
}
