#include "tools/caskerel/manifest.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "tools/caskerel/code_page.h"
#include "tools/caskerel/command_error.h"

namespace {

using StringField = std::pair<const char*, std::string*>;

// Reads one table of string keys: every key must be one of `fields`, and those in `required`
// must be present.
class TableReader {
public:
    TableReader(const std::string& path, ProblemList& problems) : path_(path), problems_(problems) {}

    std::string where(const toml::node& node) const {
        return path_ + ":" + std::to_string(node.source().begin.line);
    }

    void read_strings(const toml::table& table, std::string_view prefix, std::initializer_list<StringField> fields,
                      std::initializer_list<const char*> required) {
        for (const StringField& field : fields) {
            const toml::node* node = table.get(field.first);
            if (!node) continue;
            if (const auto* text = node->as_string())
                *field.second = text->get();
            else
                problems_.add(where(*node), std::string(prefix) + field.first + " must be a string");
        }
        for (const char* key : required)
            if (!table.contains(key)) problems_.add(where(table), std::string(prefix) + key + " is missing");
    }

    // Keys that no reader asked for are typing mistakes, not extensions.
    void refuse_unknown_keys(const toml::table& table, std::string_view prefix,
                             std::initializer_list<const char*> known) {
        for (const auto& [key, node] : table) {
            bool is_known = false;
            for (const char* name : known) is_known = is_known || key.str() == name;
            if (!is_known) problems_.add(where(node), "unknown key " + std::string(prefix) + std::string(key.str()));
        }
    }

private:
    const std::string& path_;
    ProblemList& problems_;
};

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandError(EXIT_BAD_DATA, path, std::string("cannot read: ") + strerror(errno));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ShortcutText read_shortcut(const toml::table& table, std::string_view prefix, TableReader& reader) {
    ShortcutText shortcut;
    reader.read_strings(table, prefix,
                        {{"link_path", &shortcut.link_path},
                         {"target_path", &shortcut.target_path},
                         {"working_dir", &shortcut.working_dir},
                         {"arguments", &shortcut.arguments},
                         {"description", &shortcut.description}},
                        {"link_path", "target_path"});
    reader.refuse_unknown_keys(table, prefix,
                               {"link_path", "target_path", "working_dir", "arguments", "description"});
    return shortcut;
}

}  // namespace

Manifest load_manifest(const std::string& path) {
    toml::table table;
    try {
        table = toml::parse(read_text(path), path);
    } catch (const toml::parse_error& error) {
        throw CommandError(EXIT_BAD_DATA, path + ":" + std::to_string(error.source().begin.line),
                           std::string(error.description()));
    }

    Manifest manifest{{}, {}, {}, CodePage::DEFAULT_NUMBER};
    ProblemList problems;
    TableReader reader(path, problems);
    std::string source;
    reader.read_strings(table, "",
                        {{"product_name", &manifest.header.product_name},
                         {"install_dir", &manifest.header.install_dir},
                         {"run_command", &manifest.header.run_command},
                         {"web_address", &manifest.header.web_address},
                         {"publisher", &manifest.header.publisher},
                         {"source", &source}},
                        {"product_name", "install_dir", "source"});
    reader.refuse_unknown_keys(table, "",
                               {"product_name", "install_dir", "run_command", "web_address", "publisher", "source",
                                "code_page", "shortcuts", "uninstaller"});

    if (const toml::node* node = table.get("code_page")) {
        std::optional<int64_t> number = node->value_exact<int64_t>();
        if (number && *number > 0 && *number <= 65535)
            manifest.code_page = unsigned(*number);
        else
            problems.add(reader.where(*node), "code_page must be a code page number such as 1252");
    }

    if (const toml::node* node = table.get("uninstaller")) {
        if (const auto* flag = node->as_boolean())
            manifest.uninstaller = flag->get();
        else
            problems.add(reader.where(*node), "uninstaller must be true or false");
    }

    if (const toml::node* node = table.get("shortcuts")) {
        const toml::array* list = node->as_array();
        if (!list || !(list->empty() || list->is_array_of_tables())) {
            problems.add(reader.where(*node), "shortcuts must be a list of [[shortcuts]] tables");
        } else {
            for (size_t i = 0; i < list->size(); ++i)
                manifest.shortcuts.push_back(read_shortcut(*list->get(i)->as_table(),
                                                           "shortcuts[" + std::to_string(i + 1) + "].", reader));
        }
    }
    problems.throw_if_any(EXIT_BAD_DATA);

    // The source folder is named relative to the manifest, wherever the command runs.
    manifest.source = std::filesystem::path(path).parent_path() / source;
    return manifest;
}
