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
#include "tools/caskerel/starter_manifest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char MANIFEST_NAME[] = "caskerel.toml";

// What a folder of a product's files often holds besides the product: version control, debug
// symbols and linker leftovers, editors' and file managers' litter.
const char* const LITTER_PATTERNS[] = {".git",  ".svn", ".hg",   ".vs", "*.pdb", "*.ilk", "*.obj", "*.tmp",
                                       "*.bak", "*~",   "*.swp", "Thumbs.db", ".DS_Store"};

// The litter patterns that match something in `folder`, walked as a build walks it: a folder
// that one matches is not looked into, so a pattern is found only where a build would find it.
ExcludePatterns find_litter(const fs::path& folder) {
    std::vector<ExcludePattern> patterns;
    for (const char* pattern : LITTER_PATTERNS) patterns.push_back({pattern, ""});
    ExcludePatterns litter(std::move(patterns));
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        if (litter.match(it->path().lexically_relative(folder).native())) it.disable_recursion_pending();
    return litter;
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
    // left out by build itself.
    std::vector<std::string> excludes{std::string("/") + MANIFEST_NAME}, suggestions;
    ExcludePatterns litter = find_litter(real_folder);
    for (size_t i = 0; i < litter.patterns().size(); ++i)
        (litter.has_matched(i) ? excludes : suggestions).push_back(litter.patterns()[i].text);

    write_new_file(path, starter_manifest(names, excludes, suggestions));
    reporter.result(path + ": written for \"" + names.product_name + "\"");
}
