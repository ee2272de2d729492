// caskerel list: the header, the shortcuts and the tree with sizes, as the installer would
// see them.
#include <cstdio>

#include "tools/caskerel/commands.h"
#include "tools/caskerel/package_walk.h"

namespace {

class TreePrinter : public RecordVisitor {
public:
    void enter_directory(const RecordPlace& place) override { printf("d %12s  %s/\n", "-", place.path().c_str()); }
    void begin_file(const RecordPlace& place, uint32_t size) override {
        printf("- %12u  %s\n", size, place.path().c_str());
    }
};

void print_field(const char* label, const CodePage& code_page, const char* text) {
    if (*text)
        printf("%-14s %s\n", label, code_page.decode(text).c_str());
    else
        printf("%s\n", label);  // no trailing blanks
}

}  // namespace

void run_list(const std::string& installer_path, const CodePage& code_page) {
    PackageWalk walk(installer_path, code_page);

    for (const auto& field : HEADER_FIELDS<char*>)
        print_field(field.name, code_page, walk.header().*field.member);
    printf("%-14s %u\n", "package_total", walk.package_total());
    for (const ShortcutEntry& shortcut : walk.shortcuts()) {
        printf("%-14s %s -> %s\n", "shortcut", code_page.decode(shortcut.link_path).c_str(),
               code_page.decode(shortcut.target_path).c_str());
        for (const auto& field : SHORTCUT_FIELDS<char*>)
            if (field.member != &ShortcutEntry::link_path && field.member != &ShortcutEntry::target_path)
                print_field(("  " + std::string(field.name)).c_str(), code_page, shortcut.*field.member);
    }
    // The listing is the output: no progress bar beside it, no second list of names.
    Reporter silent(Verbosity::QUIET);
    TreePrinter printer;
    WalkResult result = walk.walk(printer, silent);
    if (result.signature_bytes > 0) printf("%-14s %s\n", "signed", describe_signature(result.signature_bytes).c_str());
}
