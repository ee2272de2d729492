/*
 * Loads caskerel.toml into a Manifest, checking each key's type, refusing keys no code read, and
 * collecting every problem before throwing. TableReader records each key it is asked for, so
 * refuse_unknown_keys must run only after every get of that table. load_manifest reads the top
 * table and each [[shortcuts]] table with its own reader, then makes the source and icon paths
 * relative to the manifest's folder. apply_options runs last and overwrites or extends those
 * values with build's options. Its problems are thrown as a usage error before any problem in the
 * manifest itself.
 */
#include "tools/caskerel/manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "tools/caskerel/code_page.h"
#include "tools/caskerel/command_error.h"

namespace {

// Reads one table: every key must be one that was read, and the required ones must be there.
class TableReader {
public:
    // `where` is the manifest's path, whose lines problems name, or the option that gave the table.
    TableReader(const std::string& where, const toml::table& table, std::string prefix, ProblemList& problems,
                bool names_lines = true)
        : where_(where), table_(table), prefix_(std::move(prefix)), problems_(problems), names_lines_(names_lines) {}

    // Option tables have no lines in a file, so they are named by the option alone, for example
    // "--shortcuts" rather than "caskerel.toml:12".
    std::string where(const toml::node& node) const {
        return names_lines_ ? where_ + ":" + std::to_string(node.source().begin.line) : where_;
    }

    // The node of `key`, if the table has it; a missing required key is a problem.
    const toml::node* get(const char* key, bool required = false) {
        // The key is recorded even when the table lacks it, so an optional key that is absent
        // never counts as unknown.
        known_.push_back(key);
        const toml::node* node = table_.get(key);
        // A missing key has no node of its own, so the problem names the line of the table that
        // should hold it.
        if (!node && required) problems_.add(where(table_), prefix_ + key + " is missing");
        return node;
    }

    // A missing key leaves `value` as it was, and a key of the wrong type adds a problem while
    // leaving `value` untouched.
    void read_string(const char* key, std::string& value, bool required = false) {
        const toml::node* node = get(key, required);
        if (!node) return;
        if (const auto* text = node->as_string())
            value = text->get();
        else
            problems_.add(where(*node), prefix_ + key + " must be a string");
    }

    // Every string of a header or shortcut, by the names the field table gives them.
    template <typename Strings, size_t N>
    void read_strings(const StringField<Strings, std::string> (&fields)[N], Strings& strings,
                      const std::vector<std::string_view>& required) {
        // A field is required only if its name is in `required`, which lets the caller drop a key
        // that an option already supplies.
        for (const auto& field : fields)
            read_string(field.name, strings.*field.member,
                        std::find(required.begin(), required.end(), field.name) != required.end());
    }

    // Keys that no one read are typing mistakes, not extensions.
    void refuse_unknown_keys() {
        // Each key of the table is matched against every name read so far, so the problem points
        // at the stray key's own line.
        for (const auto& [key, node] : table_) {
            bool is_known = false;
            for (const char* name : known_) is_known = is_known || key.str() == name;
            if (!is_known) problems_.add(where(node), "unknown key " + prefix_ + std::string(key.str()));
        }
    }

private:
    // Only a reference is kept, so the string passed in must outlive the reader. The same holds
    // for the table and the problem list.
    const std::string& where_;
    const toml::table& table_;
    std::string prefix_;
    ProblemList& problems_;
    bool names_lines_;
    // Holds the raw pointers given to get, which are string literals and field names that live for
    // the whole program.
    std::vector<const char*> known_;
};

// Reads the whole file in binary mode, so the TOML parser sees its bytes unchanged. Failure to
// open it throws at once with errno's text.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CommandError(EXIT_BAD_DATA, path, std::string("cannot read: ") + strerror(errno));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// link_path and target_path are required in every shortcut table, and any other key outside
// SHORTCUT_FIELDS is refused.
ShortcutText read_shortcut(TableReader&& reader) {
    ShortcutText shortcut;
    reader.read_strings(SHORTCUT_FIELDS<std::string>, shortcut, {"link_path", "target_path"});
    reader.refuse_unknown_keys();
    return shortcut;
}

// On a bad version the result is empty and the problem from parse_product_version is recorded
// under `where`. The caller stores that empty optional either way.
std::optional<ProductVersion> read_version(const std::string& where, const std::string& text, ProblemList& problems) {
    std::string problem;
    std::optional<ProductVersion> version = parse_product_version(text, problem);
    if (!version) problems.add(where, "version " + problem);
    return version;
}

// The options in place of the manifest's keys; a problem with one is a usage error.
void apply_options(const ManifestOptions& options, Manifest& manifest) {
    // Problems found here are kept apart from the manifest's, so that they can be thrown with
    // EXIT_USAGE.
    ProblemList problems;
    // The same index i picks the field from both instantiations of HEADER_FIELDS, so both must
    // list the fields in the same order.
    for (size_t i = 0; i < std::size(HEADER_FIELDS<std::string>); ++i)
        if (const auto& option = options.header.*HEADER_FIELDS<std::optional<std::string>>[i].member)
            manifest.header.*HEADER_FIELDS<std::string>[i].member = *option;
    // An option path replaces the manifest's path as given, so it stays relative to the current
    // directory rather than to the manifest.
    if (options.source) manifest.source = *options.source;
    for (const std::string& pattern : options.exclude) manifest.exclude.push_back({pattern, "--exclude"});
    if (options.version) manifest.version = read_version("--version", *options.version, problems);
    // The option's icon list replaces the manifest's only when it names at least one file; an
    // empty list leaves the manifest's icon.
    if (!options.icon.empty()) manifest.icon.assign(options.icon.begin(), options.icon.end());
    if (options.code_page) manifest.code_page = *options.code_page;
    if (options.uninstaller) manifest.uninstaller = *options.uninstaller;
    for (const std::string& text : options.shortcuts) {
        // Numbering continues after the manifest's own shortcuts: with two tables in the manifest,
        // the first --shortcuts value is reported as shortcuts[3].
        std::string prefix = "shortcuts[" + std::to_string(manifest.shortcuts.size() + 1) + "].";
        // The table is the value of a key, as it would stand in the manifest.
        toml::table parsed;
        try {
            // A text that does not parse is swallowed here. It leaves `parsed` empty, which the
            // check below turns into a problem.
            parsed = toml::parse("shortcut = " + text);
        } catch (const toml::parse_error&) {
        }
        // Requiring exactly one key refuses a text that smuggles in extra keys. For example,
        // "{...}\nother = 1" parses to two keys and is refused.
        const toml::table* table = parsed.size() == 1 ? parsed["shortcut"].as_table() : nullptr;
        if (table)
            manifest.shortcuts.push_back(read_shortcut(TableReader("--shortcuts", *table, prefix, problems, false)));
        else
            problems.add("--shortcuts", "\"" + text + "\" is not a table such as " + SHORTCUT_OPTION_EXAMPLE);
    }
    // Throws before load_manifest throws its own problems, so unfit options are reported even when
    // the manifest has errors too.
    problems.throw_if_any(EXIT_USAGE);
}

}  // namespace

// Shown in the problem for a --shortcuts value that is not an inline table.
const char SHORTCUT_OPTION_EXAMPLE[] =
    R"({link_path = '$D\Orbit.lnk', target_path = 'C:\Program Files\Orbit\orbit.exe'})";

const char MANIFEST_HELP[] = R"(The manifest, caskerel.toml, in UTF-8; files are named relative to it:
  product_name   required: shown in the installer's window and messages, in the installer's and the
                 uninstaller's file properties, and in the list of installed programs
  install_dir    required: where the product goes, beginning with a drive: 'C:\Program Files\Orbit'
  source         required: the folder to install
  exclude        patterns of what to leave out of it: ["*.pdb", ".git", "docs/drafts/*"]; a pattern
                 without a slash matches a name at any depth, one with a slash a path from the folder
  run_command    offered to the user after the installation; empty offers nothing
  web_address    the product's web address, carried in the installer
  publisher      named in the file properties and the list of installed programs
  version        the product's version as the publisher writes it, such as "2.1", "2.0.0-rc1" or
                 "2024.03.1": whole in the file properties and the list of installed programs (up to
                 63 bytes in the code page); the file version that Windows compares takes the numbers
                 it begins with, up to four (each at most 65535), the rest 0: 2.0.0-rc1 is 2.0.0.0
  icon           an .ico file, or a list of PNG files, each a picture of up to 256 x 256 pixels: the
                 icon of setup.exe, of the uninstaller and in the list of installed programs
                 (default: caskerel's cask)
  code_page      the Windows ANSI code page of every string and name in the installer (default 65001,
                 UTF-8, which holds any name and needs Windows 10 version 1903 or later where a name
                 is not ASCII); 874, 932, 936, 949, 950 or 1250-1258 for older Windows: a name that
                 it cannot hold is refused
  uninstaller    false leaves out caskerel's uninstaller, __uninst.exe (default true)
  [[shortcuts]]  up to 256 tables, each with link_path and target_path (required), working_dir,
                 arguments and description; link_path may begin with $D (the desktop), $S (the Start
                 menu), $P (its Programs folder) or $s (the Startup folder)
Unknown keys are refused. Every key has an option of its name, which replaces the manifest's value
(--exclude and --shortcuts add to its lists); a required key may come from the option alone. An example:
  product_name = "Orbit"
  install_dir = 'C:\Program Files\Orbit'
  source = "orbit"
  publisher = "Orbit Software"
  version = "2.1"
  icon = "orbit.ico"
  exclude = ["*.pdb"]

  [[shortcuts]]
  link_path = '$P\Orbit\Orbit.lnk'
  target_path = 'C:\Program Files\Orbit\orbit.exe'
  description = "Start Orbit")";

// Throws on unreadable or unparsable TOML at once. Everything after is collected into `problems`
// and thrown together at the end.
Manifest load_manifest(const std::string& path, const ManifestOptions& options) {
    toml::table table;
    try {
        table = toml::parse(read_text(path), path);
    } catch (const toml::parse_error& error) {
        // A syntax error stops the whole load and names the line where the parser failed.
        throw CommandError(EXIT_BAD_DATA, path + ":" + std::to_string(error.source().begin.line),
                           std::string(error.description()));
    }

    Manifest manifest;
    ProblemList problems;
    TableReader reader(path, table, "", problems);
    std::vector<std::string_view> required;
    // A key is required only if its option is absent. With --product-name given, only install_dir
    // stays required.
    for (const char* key : {"product_name", "install_dir"})
        for (const auto& field : HEADER_FIELDS<std::optional<std::string>>)
            if (key == std::string_view(field.name) && !(options.header.*field.member)) required.push_back(key);
    reader.read_strings(HEADER_FIELDS<std::string>, manifest.header, required);
    std::string source;
    // Reading into a local first lets the path be joined to the manifest's folder later.
    reader.read_string("source", source, !options.source);

    if (const toml::node* node = reader.get("exclude")) {
        const toml::array* list = node->as_array();
        // When exclude is not an array, `list` is null, so the loop below does not run and only
        // this one problem is reported.
        if (!list) problems.add(reader.where(*node), "exclude must be a list of strings");
        for (size_t i = 0; list && i < list->size(); ++i) {
            const toml::node& item = *list->get(i);
            // Each pattern keeps the manifest line it came from, while patterns from --exclude
            // carry the option's name instead.
            if (const auto* pattern = item.as_string())
                manifest.exclude.push_back({pattern->get(), reader.where(item)});
            else
                problems.add(reader.where(item), "exclude[" + std::to_string(i + 1) + "] must be a string");
        }
    }

    if (const toml::node* node = reader.get("code_page")) {
        // value_exact gives a value only for a TOML integer. Strings, floats and integers outside
        // 1..65535 all produce the same problem.
        std::optional<int64_t> number = node->value_exact<int64_t>();
        if (number && *number > 0 && *number <= 65535)
            manifest.code_page = unsigned(*number);
        else
            problems.add(reader.where(*node), "code_page must be a code page number such as 1252");
    }

    if (const toml::node* node = reader.get("uninstaller")) {
        if (const auto* flag = node->as_boolean())
            manifest.uninstaller = flag->get();
        else
            problems.add(reader.where(*node), "uninstaller must be true or false");
    }

    if (const toml::node* node = reader.get("version")) {
        if (const auto* text = node->as_string())
            manifest.version = read_version(reader.where(*node), text->get(), problems);
        else
            problems.add(reader.where(*node), "version must be a string, such as \"2.1\" or \"2.0.0-rc1\"");
    }

    std::vector<std::string> icon;
    if (const toml::node* node = reader.get("icon")) {
        const toml::array* list = node->as_array();
        // A single string becomes a one-file list. A non-string, non-array node adds a problem,
        // and an array is read element by element.
        if (const auto* file = node->as_string()) icon.push_back(file->get());
        if (!list && !node->is_string()) problems.add(reader.where(*node), "icon must be a file or a list of files");
        for (size_t i = 0; list && i < list->size(); ++i) {
            if (const auto* file = list->get(i)->as_string())
                icon.push_back(file->get());
            else
                problems.add(reader.where(*list->get(i)), "icon[" + std::to_string(i + 1) + "] must be a string");
        }
    }

    if (const toml::node* node = reader.get("shortcuts")) {
        const toml::array* list = node->as_array();
        // An empty list is accepted on its own. Otherwise every element must be a table, so the
        // as_table below cannot return null.
        if (!list || !(list->empty() || list->is_array_of_tables())) {
            problems.add(reader.where(*node), "shortcuts must be a list of [[shortcuts]] tables");
        } else {
            for (size_t i = 0; i < list->size(); ++i)
                manifest.shortcuts.push_back(read_shortcut(
                    TableReader(path, *list->get(i)->as_table(), "shortcuts[" + std::to_string(i + 1) + "].", problems)));
        }
    }
    // Comes after every get on the top table; a key read after this line would be reported as
    // unknown.
    reader.refuse_unknown_keys();

    // The source folder and the icon are named relative to the manifest, wherever the command runs.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // If source came only from --source, this join is replaced by apply_options just below.
    manifest.source = folder / source;
    for (const std::string& file : icon) manifest.icon.push_back(folder / file);
    // Options are applied before the manifest's problems are thrown, so a usage error takes
    // precedence.
    apply_options(options, manifest);
    problems.throw_if_any(EXIT_BAD_DATA);
    return manifest;
}
