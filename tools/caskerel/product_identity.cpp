/*
 * Builds what an installer stub and uninstaller carry to name their product, and writes it into a
 * program's resources. product_identity collects the icon and both version resources from the
 * manifest. give_identity then drops the program's icons, version resource and code page record,
 * adds the product's, and for the UTF-8 code page inserts activeCodePage into its application
 * manifest. has_text_beyond_ascii gives the flag that the code page record carries.
 */
#include "tools/caskerel/product_identity.h"

#include <algorithm>

#include "package/little_endian.h"
#include "package/program_resources.h"
#include "package/version_info.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/version_resource.h"

namespace {

// The name that ui/icon.rc.in gives the stub's icon group.
const std::u16string ICON_GROUP_NAME = u"A";

// Windows 10 version 1903 and later read a program's ANSI strings as UTF-8 when its manifest
// says so; earlier ones ignore the element.
constexpr char WINDOWS_SETTINGS_END[] = "</windowsSettings>";
// The trailing newline and spaces put the closing windowsSettings tag, inserted after this text,
// on its own line.
constexpr char ACTIVE_CODE_PAGE[] =
    "  <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n    ";

bool beyond_ascii(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// Recurses into each entry's children, so a name at any depth counts.
bool names_beyond_ascii(const std::vector<SourceEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const SourceEntry& entry) {
        return beyond_ascii(entry.package_name) || names_beyond_ascii(entry.children);
    });
}

// Builds a version resource from the product name, the publisher, the product name with the role
// appended ("Foo" and "Setup" give "Foo Setup") and the version. An empty result means it would
// exceed MAX_VERSION_RESOURCE_SIZE.
std::string version_for(const Manifest& manifest, const std::string& manifest_path, const char* role) {
    std::optional<std::string> resource = version_resource(
        {manifest.header.product_name, manifest.header.publisher, manifest.header.product_name + " " + role,
         manifest.version});
    if (!resource)
        throw CommandError(EXIT_BAD_DATA, manifest_path,
                           "product_name, publisher and version are too long for a version resource, which holds " +
                               std::to_string(MAX_VERSION_RESOURCE_SIZE) + " bytes");
    return *resource;
}

// Types are compared as numbered resources, so a type given by name never matches.
bool is_resource(const Resource& resource, uint16_t type) { return resource.type == resource_number(type); }

// The application manifest with activeCodePage UTF-8 among its Windows settings.
std::string with_utf8_code_page(const std::string& manifest, const std::string& path) {
    // A manifest that already mentions activeCodePage anywhere is refused before the missing
    // windowsSettings is reported. The text goes in just before the first closing windowsSettings
    // tag, so it lands inside that element.
    size_t end = manifest.find(WINDOWS_SETTINGS_END);
    if (manifest.find("activeCodePage") != std::string::npos)
        throw CommandError(EXIT_BAD_DATA, path, "its application manifest sets activeCodePage itself");
    if (end == std::string::npos)
        throw CommandError(EXIT_BAD_DATA, path, "its application manifest has no windowsSettings for activeCodePage");
    return manifest.substr(0, end) + ACTIVE_CODE_PAGE + manifest.substr(end);
}

}  // namespace

bool has_text_beyond_ascii(const PackageText& text, const SourceTree& tree) {
    // Checks the version, then each header field and each shortcut field through the
    // member-pointer tables, then every name in the tree; the first byte above 0x7F ends the
    // search.
    if (beyond_ascii(text.version)) return true;
    for (const auto& field : HEADER_FIELDS<std::string>)
        if (beyond_ascii(text.header.*field.member)) return true;
    for (const ShortcutText& shortcut : text.shortcuts)
        for (const auto& field : SHORTCUT_FIELDS<std::string>)
            if (beyond_ascii(shortcut.*field.member)) return true;
    return names_beyond_ascii(tree.top);
}

ProductIdentity product_identity(const Manifest& manifest, const std::string& manifest_path, uint32_t code_page,
                                 bool text_beyond_ascii, const ProgramImage& stub) {
    ProductIdentity identity;
    // When the manifest names no icon files, the stub's own icon is carried over; otherwise the
    // files replace it.
    identity.icon = manifest.icon.empty() ? icon_of_program(stub.resources(), stub.path())
                                          : read_icon_files(manifest.icon);
    // Both resources are built here, so an overlong name is reported by product_identity and not
    // when the programs are rewritten.
    identity.installer_version = version_for(manifest, manifest_path, "Setup");
    identity.uninstaller_version = version_for(manifest, manifest_path, "Uninstaller");
    identity.code_page = code_page;
    identity.text_beyond_ascii = text_beyond_ascii;
    return identity;
}

void give_identity(ProgramImage& program, const ProductIdentity& identity, const std::string& version) {
    std::vector<Resource> resources = program.resources();
    // Removes every resource that is added back below, so the result holds one of each. Data
    // resources under other names stay.
    std::erase_if(resources, [](const Resource& resource) {
        return is_resource(resource, RESOURCE_ICON) || is_resource(resource, RESOURCE_ICON_GROUP) ||
               is_resource(resource, RESOURCE_VERSION) ||
               (is_resource(resource, RESOURCE_DATA) && resource.name == resource_name(CODE_PAGE_RESOURCE_NAME));
    });
    // Only the UTF-8 code page needs the manifest changed, so a program without a manifest fails
    // only in that case. find_if edits the first manifest resource only.
    if (identity.code_page == UTF8_CODE_PAGE) {
        auto manifest = std::find_if(resources.begin(), resources.end(), [](const Resource& resource) {
            return is_resource(resource, RESOURCE_MANIFEST);
        });
        if (manifest == resources.end())
            throw CommandError(EXIT_BAD_DATA, program.path(), "it has no application manifest for activeCodePage");
        manifest->data = with_utf8_code_page(manifest->data, program.path());
    }

    // An empty icon list leaves the program with no icon at all, since its own icons were removed
    // above.
    if (!identity.icon.empty()) {
        std::vector<Resource> icon = icon_resources(identity.icon, ICON_GROUP_NAME);
        resources.insert(resources.end(), icon.begin(), icon.end());
    }
    resources.push_back(
        {resource_number(RESOURCE_VERSION), resource_number(VERSION_RESOURCE_NUMBER), RESOURCE_LANGUAGE, version});
    // The record holds the code page in bytes 0–3 and the flag in bytes 4–7, both little-endian,
    // with any later bytes zero. For example, code page 1252 with ASCII-only text stores 1252 and
    // then 0.
    std::string record(CODE_PAGE_RECORD_SIZE, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(record.data());
    store_little_endian(identity.code_page, bytes, 4);
    store_little_endian(identity.text_beyond_ascii ? TEXT_BEYOND_ASCII : 0, bytes + 4, 4);
    resources.push_back({resource_number(RESOURCE_DATA), resource_name(CODE_PAGE_RESOURCE_NAME), RESOURCE_LANGUAGE, record});
    // The whole list replaces the resource section in one rewrite.
    program.replace_resources(resources);
}
