#include "tools/caskerel/source_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "package/record_names.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/windows_names.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t MAX_PACKAGE_BYTES = 0xFFFFFFFF;

bool is_within(const fs::path& path, const fs::path& folder) {
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

bool is_same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class SourceScanner {
public:
    SourceScanner(const fs::path& root, const CodePage& code_page, ExcludePatterns& excludes,
                  const std::string& installer_path)
        : code_page_(code_page), excludes_(excludes), root_(root) {
        std::error_code error;
        real_root_ = fs::canonical(root, error);
        if (error || !fs::is_directory(real_root_))
            throw CommandError(EXIT_BAD_DATA, root.string(), "not a readable folder");
        struct stat installer;
        if (stat(installer_path.c_str(), &installer) == 0) installer_ = installer;
    }

    SourceTree scan() {
        walking_.push_back(real_root_);
        std::vector<SourceEntry> top = scan_folder(root_, "", real_root_);
        if (total_bytes_ > MAX_PACKAGE_BYTES)
            problems_.add(root_.string(), "the files hold " + std::to_string(total_bytes_) +
                                             " bytes in all, more than the " + std::to_string(MAX_PACKAGE_BYTES) +
                                             " an installer can carry");
        problems_.throw_if_any(EXIT_BAD_DATA);
        return {std::move(top), uint32_t(total_bytes_), files_, directories_, std::move(excluded_)};
    }

private:
    // `relative_folder` is the folder's path below the source folder, empty at the top;
    // `real_folder` is its canonical path: a symbolic link that leads to it or above it from
    // inside would make the walk endless.
    std::vector<SourceEntry> scan_folder(const fs::path& folder, const std::string& relative_folder,
                                         const fs::path& real_folder) {
        std::vector<fs::path> paths;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            paths.push_back(it->path());
        if (error) {
            problems_.add(folder.string(), "cannot be read: " + error.message());
            return {};
        }
        // Byte order of the names, so the same folder always gives the same package.
        std::sort(paths.begin(), paths.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });

        std::vector<SourceEntry> entries;
        std::map<std::wstring, std::string> names_by_case_key;
        for (const fs::path& path : paths) {
            std::string name = path.filename().native();
            std::string relative_path = relative_folder.empty() ? name : relative_folder + "/" + name;
            if (std::optional<std::string> reason = exclusion(path, relative_path)) {
                excluded_.push_back({path, std::move(relative_path), std::move(*reason)});
                continue;
            }
            auto [other, inserted] = names_by_case_key.emplace(windows_case_key(name), name);
            if (!inserted) problems_.add(path.string(), "differs from " + other->second + " only in case");
            if (std::optional<SourceEntry> entry = scan_entry(path, relative_path, real_folder))
                entries.push_back(std::move(*entry));
        }
        return entries;
    }

    // Why the entry is left out, if it is: asked before anything else is asked of it.
    std::optional<std::string> exclusion(const fs::path& path, const std::string& relative_path) {
        if (const ExcludePattern* pattern = excludes_.match(relative_path))
            return "excluded by \"" + pattern->text + "\"";
        // A build into its own source folder meets the installer of the build before; packing
        // it would put each installer inside the next.
        struct stat entry;
        if (installer_ && stat(path.c_str(), &entry) == 0 && is_same_file(entry, *installer_))
            return "excluded: the installer that this build replaces";
        return std::nullopt;
    }

    std::optional<SourceEntry> scan_entry(const fs::path& path, const std::string& relative_path,
                                          const fs::path& real_folder) {
        std::optional<std::string> package_name = encode_name(path);
        std::error_code error;
        fs::path real_path = fs::canonical(path, error);
        if (error) {
            problems_.add(path.string(), fs::is_symlink(fs::symlink_status(path)) ? "is a symbolic link to nothing"
                                                                                 : "cannot be read: " + error.message());
            return std::nullopt;
        }
        if (!is_within(real_path, real_root_)) {
            problems_.add(path.string(), "is a symbolic link that leads out of the source folder");
            return std::nullopt;
        }
        fs::file_status status = fs::status(real_path, error);
        if (fs::is_directory(status)) {
            if (is_within(real_folder, real_path)) {
                problems_.add(path.string(), "is a symbolic link to a folder that holds it");
                return std::nullopt;
            }
            // Links between folders that lead to each other would be walked without end, and
            // several such links make the walk branch at every turn: a folder already on the way
            // down is a loop.
            if (std::find(walking_.begin(), walking_.end(), real_path) != walking_.end()) {
                problems_.add(path.string(), "is a symbolic link that makes a loop: it leads back to " +
                                                 real_path.string() + ", which the walk is already in");
                return std::nullopt;
            }
            ++directories_;
            walking_.push_back(real_path);
            std::vector<SourceEntry> children = scan_folder(path, relative_path, real_path);
            walking_.pop_back();
            if (!package_name) return std::nullopt;
            return SourceEntry{path, *package_name, true, 0, std::move(children), {}};
        }
        if (!fs::is_regular_file(status)) {
            problems_.add(path.string(), "is neither a file nor a folder");
            return std::nullopt;
        }
        uint64_t size = fs::file_size(real_path, error);
        if (!error && size > MAX_PACKAGE_BYTES)
            problems_.add(path.string(), "is " + std::to_string(size) + " bytes long, more than the " +
                                             std::to_string(MAX_PACKAGE_BYTES) + " an installer can carry");
        if (!is_readable(path)) return std::nullopt;
        ++files_;
        total_bytes_ += size;
        if (!package_name || size > MAX_PACKAGE_BYTES) return std::nullopt;
        return SourceEntry{path, *package_name, false, uint32_t(size), {}, {}};
    }

    std::optional<std::string> encode_name(const fs::path& path) {
        std::string name = path.filename().native();
        if (std::optional<std::string> problem = windows_name_problem(name)) {
            problems_.add(path.string(), "name " + *problem);
            return std::nullopt;
        }
        std::optional<std::string> encoded = code_page_.encode(name);
        if (!encoded) {
            problems_.add(path.string(), "name cannot be written in code page " + std::to_string(code_page_.number()));
            return std::nullopt;
        }
        // In a multi-byte code page a character may take a byte that reads as a separator.
        if (!is_plain_record_name(encoded->c_str())) {
            problems_.add(path.string(), "name is not a plain name in code page " + std::to_string(code_page_.number()));
            return std::nullopt;
        }
        return encoded;
    }

    // Opening is the test: permissions, access control lists and the like all have their say.
    bool is_readable(const fs::path& path) {
        int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) {
            problems_.add(path.string(), std::string("cannot be read: ") + strerror(errno));
            return false;
        }
        close(fd);
        return true;
    }

    const CodePage& code_page_;
    ExcludePatterns& excludes_;
    fs::path root_;
    fs::path real_root_;
    std::optional<struct stat> installer_;
    ProblemList problems_;
    std::vector<ExcludedEntry> excluded_;
    std::vector<fs::path> walking_;  // the real folders from the top down to the current one
    uint64_t total_bytes_ = 0;
    uint64_t files_ = 0;
    uint64_t directories_ = 0;
};

}  // namespace

SourceTree scan_source_tree(const fs::path& root, const CodePage& code_page, ExcludePatterns& excludes,
                            const std::string& installer_path) {
    return SourceScanner(root, code_page, excludes, installer_path).scan();
}
