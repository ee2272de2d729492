// caskerel list: the header, the version and code page, the shortcuts and the tree with sizes,
// as the installer would see them; as text for people, or as JSON for scripts.
#include <cstdio>

#include "tools/caskerel/commands.h"
#include "tools/caskerel/installer_resources.h"
#include "tools/caskerel/json_output.h"
#include "tools/caskerel/package_walk.h"

namespace {

// Prints the tree as the walk visits it. A directory is a d, a dash in the size column, and its
// path with a slash. A file is a -, its size right-aligned in 12 columns, and its path.
class TreePrinter : public RecordVisitor {
public:
    void enter_directory(const RecordPlace& place) override { printf("d %12s  %s/\n", "-", place.path().c_str()); }
    void begin_file(const RecordPlace& place, uint32_t size) override {
        printf("- %12u  %s\n", size, place.path().c_str());
    }
};

// The tree as a JSON array: {"type": "directory", "path": "data"}, {"type": "file", "path":
// "data/a.txt", "size": 3}.
class TreeCollector : public RecordVisitor {
public:
    void enter_directory(const RecordPlace& place) override {
        entries.push_back(toml::table{{"type", "directory"}, {"path", json_text(place.path())}});
    }
    void begin_file(const RecordPlace& place, uint32_t size) override {
        entries.push_back(toml::table{{"type", "file"}, {"path", json_text(place.path())}, {"size", int64_t(size)}});
    }
    toml::array entries;
};

// Prints the label padded to 14 columns and then the text; an empty text prints the label alone.
void print_field(const char* label, const std::string& text) {
    if (!text.empty())
        printf("%-14s %s\n", label, text.c_str());
    else
        printf("%s\n", label);  // no trailing blanks
}

void print_text(PackageWalk& walk, const CodePage& code_page, const std::optional<std::string>& version) {
    // Each header field is read through its member pointer and decoded from the installer's code
    // page.
    for (const auto& field : HEADER_FIELDS<char*>)
        print_field(field.name, code_page.decode(walk.header().*field.member));
    print_field("version", version.value_or(""));
    printf("%-14s %u\n", "code_page", code_page.number());
    printf("%-14s %u\n", "package_total", walk.package_total());
    for (const ShortcutEntry& shortcut : walk.shortcuts()) {
        printf("%-14s %s -> %s\n", "shortcut", code_page.decode(shortcut.link_path).c_str(),
               code_page.decode(shortcut.target_path).c_str());
        // Link and target paths are already on the shortcut line; the remaining fields follow,
        // each label indented by two spaces.
        for (const auto& field : SHORTCUT_FIELDS<char*>)
            if (field.member != &ShortcutEntry::link_path && field.member != &ShortcutEntry::target_path)
                print_field(("  " + std::string(field.name)).c_str(), code_page.decode(shortcut.*field.member));
    }
    // The listing is the output: no progress bar beside it, no second list of names.
    Reporter silent(Verbosity::QUIET);
    TreePrinter printer;
    WalkResult result = walk.walk(printer, silent);
    // This line comes after the tree because signature_bytes is only known from the walk's result;
    // an unsigned installer prints no such line.
    if (result.signature_bytes > 0) printf("%-14s %s\n", "signed", describe_signature(result.signature_bytes).c_str());
}

void print_json_listing(PackageWalk& walk, const CodePage& code_page, const std::optional<std::string>& version) {
    toml::table listing;
    for (const auto& field : HEADER_FIELDS<char*>)
        listing.insert(field.name, json_text(code_page.decode(walk.header().*field.member)));
    // The key is left out when the installer has no version, whereas the text listing prints the
    // label alone.
    if (version) listing.insert("version", json_text(*version));
    listing.insert("code_page", int64_t(code_page.number()));
    listing.insert("package_total", int64_t(walk.package_total()));
    toml::array shortcuts;
    for (const ShortcutEntry& shortcut : walk.shortcuts()) {
        toml::table entry;
        // In JSON every shortcut field is kept, link and target paths included.
        for (const auto& field : SHORTCUT_FIELDS<char*>)
            entry.insert(field.name, json_text(code_page.decode(shortcut.*field.member)));
        shortcuts.push_back(std::move(entry));
    }
    listing.insert("shortcuts", std::move(shortcuts));
    // A quiet reporter, as in the text listing, keeps progress and names out of the output, which
    // here must be one JSON object.
    Reporter silent(Verbosity::QUIET);
    TreeCollector collector;
    WalkResult result = walk.walk(collector, silent);
    listing.insert("entries", std::move(collector.entries));
    // Inserted even when it is 0, so scripts always find the key.
    listing.insert("signature_bytes", int64_t(result.signature_bytes));
    print_json(listing);
}

}  // namespace

void run_list(const std::string& installer_path, const CodePage& code_page, bool json) {
    // The version comes from the stub's resources. A file that is no installer gives none, and
    // PackageWalk then reports what is wrong with its package.
    std::optional<std::string> version = installer_version(installer_resources(installer_path));
    PackageWalk walk(installer_path, code_page);
    if (json)
        print_json_listing(walk, code_page, version);
    else
        print_text(walk, code_page, version);
}
