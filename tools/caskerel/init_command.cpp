// caskerel init: a commented caskerel.toml for a folder of files, which builds the folder as it
// is, installer and manifest left out, and which leaves out the litter it finds there.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"
#include "tools/caskerel/exclude_patterns.h"
#include "tools/caskerel/source_tree.h"
#include "tools/caskerel/starter_manifest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char MANIFEST_NAME[] = "caskerel.toml";

// What a folder of a product's files often holds besides the product: version control, debug
// symbols and linker leftovers, editors' and file managers' litter.
const char* const LITTER_PATTERNS[] = {".git",  ".svn", ".hg",   ".vs", "*.pdb", "*.ilk", "*.obj", "*.tmp",
                                       "*.bak", "*~",   "*.swp", "Thumbs.db", ".DS_Store"};

// What init writes beside a refused entry.
std::string exclusion_reason(const RefusedEntry& entry) {
    return entry.kept_instead ? "Windows takes it for " + *entry.kept_instead + ", which is kept" : entry.what;
}

// Creates `path` with `text`, never over an existing file (nor through a link in its place).
void write_new_file(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) throw CommandError(EXIT_BAD_DATA, path, "already exists; init leaves it as it is");
    if (fd < 0) throw CommandError(EXIT_BAD_DATA, path, std::string("cannot create: ") + strerror(errno));
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (close(fd) != 0 || !written) {
        int saved = errno;
        unlink(path.c_str());
        throw CommandError(EXIT_BAD_DATA, path, std::string("cannot write: ") + strerror(saved));
    }
}

}  // namespace

void run_init(const std::string& folder, Reporter& reporter) {
    std::error_code error;
    fs::path real_folder = fs::canonical(folder, error);
    if (error || !fs::is_directory(real_folder)) throw CommandError(EXIT_BAD_DATA, folder, "not a readable folder");
    std::string path = (fs::path(folder) / MANIFEST_NAME).lexically_normal().string();

    CodePage code_page = require_code_page(CodePage::DEFAULT_NUMBER, EXIT_BAD_DATA, path);
    StarterNames names = starter_names(real_folder.filename().native(), code_page);
    if (names.product_name != real_folder.filename().native())
        reporter.warning(path, "product_name is \"" + names.product_name + "\": code page " +
                                   std::to_string(code_page.number()) + " cannot show the folder's name");

    // The manifest lies in the folder it describes; the installer, wherever it is written, is
    // left out by build itself. The folder is walked as build walks it, so a litter pattern is
    // found only where build would find it, and what build would refuse is found in what is left.
    std::vector<ExcludePattern> patterns{{std::string("/") + MANIFEST_NAME, ""}};
    for (const char* pattern : LITTER_PATTERNS) patterns.push_back({pattern, ""});
    ExcludePatterns walked(std::move(patterns));
    std::vector<RefusedEntry> refused_entries = find_refused_entries(folder, code_page, walked);

    std::vector<std::string> excludes{walked.patterns()[0].text}, suggestions;
    for (size_t i = 1; i < walked.patterns().size(); ++i)
        (walked.has_matched(i) ? excludes : suggestions).push_back(walked.patterns()[i].text);
    std::vector<StarterExclusion> refused;
    for (const RefusedEntry& entry : refused_entries)
        refused.push_back({exact_pattern(entry.relative_path), exclusion_reason(entry)});

    write_new_file(path, starter_manifest(names, excludes, suggestions, refused));
    std::string result = path + ": written for \"" + names.product_name + "\"";
    if (!refused.empty())
        result += "; " + counted(refused.size(), "entry", "entries") + " that build would refuse excluded, each with its reason";
    reporter.result(result);
}
