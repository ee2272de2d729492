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
        std::vector<SourceEntry> top = walk();
        for (const RefusedEntry& entry : refused_) problems_.add(entry.path.string(), entry.what);
        if (total_bytes_ > MAX_PACKAGE_BYTES)
            problems_.add(root_.string(), "the files hold " + std::to_string(total_bytes_) +
                                             " bytes in all, more than the " + std::to_string(MAX_PACKAGE_BYTES) +
                                             " an installer can carry");
        problems_.throw_if_any(EXIT_BAD_DATA);
        return {std::move(top),   uint32_t(total_bytes_), files_, directories_, links_copied_, executable_files_,
                std::move(excluded_)};
    }

    std::vector<RefusedEntry> refused_entries() {
        walk();
        return std::move(refused_);
    }

private:
    // What the walk learns of an entry before it takes it.
    struct Found {
        std::string package_name;
        fs::path real_path;
        bool is_directory;
        uint64_t size;
        bool is_link;
        bool executable;
    };

    std::vector<SourceEntry> walk() {
        walking_.push_back(real_root_);
        return scan_folder(root_, "", real_root_);
    }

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
        std::map<std::wstring, std::string> kept_by_case_key;
        for (const fs::path& path : paths) {
            std::string name = path.filename().native();
            std::string relative_path = relative_folder.empty() ? name : relative_folder + "/" + name;
            if (std::optional<std::string> reason = exclusion(path, relative_path)) {
                excluded_.push_back({path, std::move(relative_path), std::move(*reason)});
                continue;
            }
            std::optional<Found> found = inspect(path, relative_path, real_folder);
            if (!found) continue;
            // Windows would take the second for the first, which the walk has already taken.
            auto [kept, inserted] = kept_by_case_key.emplace(windows_case_key(name), name);
            if (!inserted) {
                refused_.push_back({path, relative_path, "differs from " + kept->second + " only in case", kept->second});
                continue;
            }
            entries.push_back(take(path, relative_path, std::move(*found)));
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

    // The entry, unless an installer cannot carry it: then it is refused, for the first reason.
    std::optional<Found> inspect(const fs::path& path, const std::string& relative_path, const fs::path& real_folder) {
        auto refuse = [&](std::string what) -> std::optional<Found> {
            refused_.push_back({path, relative_path, std::move(what), std::nullopt});
            return std::nullopt;
        };
        std::string package_name;
        if (std::optional<std::string> problem = name_problem(path.filename().native(), package_name))
            return refuse(*problem);
        bool is_link = fs::is_symlink(fs::symlink_status(path));
        std::error_code error;
        fs::path real_path = fs::canonical(path, error);
        if (error) return refuse(is_link ? "is a symbolic link to nothing" : "cannot be read: " + error.message());
        if (!is_within(real_path, real_root_)) return refuse("is a symbolic link that leads out of the source folder");
        struct stat status;
        if (stat(real_path.c_str(), &status) != 0) return refuse(std::string("cannot be read: ") + strerror(errno));
        if (S_ISDIR(status.st_mode)) {
            if (is_within(real_folder, real_path)) return refuse("is a symbolic link to a folder that holds it");
            // Links between folders that lead to each other would be walked without end, and
            // several such links make the walk branch at every turn: a folder already on the way
            // down is a loop.
            if (std::find(walking_.begin(), walking_.end(), real_path) != walking_.end())
                return refuse("is a symbolic link that makes a loop: it leads back to " + real_path.string() +
                              ", which the walk is already in");
        } else if (!S_ISREG(status.st_mode)) {
            return refuse("is neither a file nor a folder");
        } else if (uint64_t(status.st_size) > MAX_PACKAGE_BYTES) {
            return refuse("is " + std::to_string(status.st_size) + " bytes long, more than the " +
                          std::to_string(MAX_PACKAGE_BYTES) + " an installer can carry");
        }
        // Opening is the test: permissions, access control lists and the like all have their say.
        int fd = open(path.c_str(), O_RDONLY | (S_ISDIR(status.st_mode) ? O_DIRECTORY : 0));
        if (fd < 0) return refuse(std::string("cannot be read: ") + strerror(errno));
        close(fd);
        bool executable = S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
        return Found{std::move(package_name), std::move(real_path), S_ISDIR(status.st_mode), uint64_t(status.st_size),
                     is_link, executable};
    }

    SourceEntry take(const fs::path& path, const std::string& relative_path, Found found) {
        SourceEntry entry{path, std::move(found.package_name), found.is_directory, 0, {}, {}, {}, found.executable};
        if (found.is_link) {
            entry.link_target = found.real_path.lexically_relative(real_root_).string();
            ++links_copied_;
        }
        if (found.is_directory) {
            ++directories_;
            walking_.push_back(found.real_path);
            entry.children = scan_folder(path, relative_path, found.real_path);
            walking_.pop_back();
        } else {
            ++files_;
            executable_files_ += found.executable;
            total_bytes_ += found.size;
            entry.size = uint32_t(found.size);
        }
        return entry;
    }

    // What keeps `name` out of an installer; else nullopt, with `encoded` set to its bytes in the code page.
    std::optional<std::string> name_problem(const std::string& name, std::string& encoded) {
        if (std::optional<std::string> problem = windows_name_problem(name)) return "name " + *problem;
        std::optional<std::string> in_code_page = code_page_.encode(name);
        if (!in_code_page) return "name cannot be written in code page " + std::to_string(code_page_.number());
        // In a multi-byte code page a character may take a byte that reads as a separator.
        if (!is_plain_record_name(in_code_page->c_str()))
            return "name is not a plain name in code page " + std::to_string(code_page_.number());
        encoded = std::move(*in_code_page);
        return std::nullopt;
    }

    const CodePage& code_page_;
    ExcludePatterns& excludes_;
    fs::path root_;
    fs::path real_root_;
    std::optional<struct stat> installer_;
    ProblemList problems_;
    std::vector<RefusedEntry> refused_;  // in walk order
    std::vector<ExcludedEntry> excluded_;
    std::vector<fs::path> walking_;  // the real folders from the top down to the current one
    uint64_t total_bytes_ = 0;
    uint64_t files_ = 0;
    uint64_t directories_ = 0;
    uint64_t links_copied_ = 0;
    uint64_t executable_files_ = 0;
};

}  // namespace

SourceTree scan_source_tree(const fs::path& root, const CodePage& code_page, ExcludePatterns& excludes,
                            const std::string& installer_path) {
    return SourceScanner(root, code_page, excludes, installer_path).scan();
}

std::vector<RefusedEntry> find_refused_entries(const fs::path& root, const CodePage& code_page,
                                               ExcludePatterns& excludes) {
    return SourceScanner(root, code_page, excludes, "").refused_entries();
}
