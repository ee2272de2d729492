// caskerel extract: unpacks the tree as the installer would, into a folder of the user's
// choosing and nowhere else. Every name has passed the walk's plain-name check, as the package
// holds it and as it is written here, and every step goes through a directory descriptor with
// O_NOFOLLOW, so neither a name in the package nor a symbolic link already in the folder leads
// out of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"
#include "tools/caskerel/package_walk.h"

namespace {

class TreeExtractor : public RecordVisitor {
public:
    explicit TreeExtractor(std::string destination) : destination_(std::move(destination)) {
        std::error_code error;
        std::filesystem::create_directories(destination_, error);
        folder_ = open(destination_.c_str(), O_RDONLY | O_DIRECTORY);
        if (folder_ < 0) fail(destination_, "cannot open the folder");
    }

    ~TreeExtractor() override {
        if (file_ >= 0) close(file_);
        close(folder_);
    }

    void enter_directory(const RecordPlace& place) override {
        if (mkdirat(folder_, place.name.c_str(), 0777) != 0 && errno != EEXIST)
            fail(where(place), "cannot create the directory");
        int entered = openat(folder_, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (entered < 0) fail(where(place), "cannot enter the directory");
        close(folder_);
        folder_ = entered;
    }

    // One descriptor however deep the tree: the parent of a directory entered without
    // following a link is that directory's "..".
    void leave_directory() override {
        int parent = openat(folder_, "..", O_RDONLY | O_DIRECTORY);
        if (parent < 0) fail(destination_, "cannot return to a parent folder");
        close(folder_);
        folder_ = parent;
    }

    void begin_file(const RecordPlace& place, uint32_t) override {
        file_ = openat(folder_, place.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
        if (file_ < 0) fail(where(place), "cannot create the file");
        file_place_ = &place;
    }

    void file_data(const char* data, size_t size) override {
        while (size > 0) {
            ssize_t written = write(file_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) fail(where(*file_place_), "cannot write");
            data += written;
            size -= size_t(written);
        }
    }

    void end_file() override {
        int status = close(file_);
        file_ = -1;
        if (status != 0) fail(where(*file_place_), "cannot write");
    }

private:
    std::string where(const RecordPlace& place) const { return destination_ + "/" + place.path(); }

    [[noreturn]] static void fail(const std::string& path, const char* what) {
        throw CommandError(EXIT_BAD_DATA, path, std::string(what) + ": " + strerror(errno));
    }

    std::string destination_;
    int folder_;  // the current directory
    int file_ = -1;
    const RecordPlace* file_place_ = nullptr;  // the walk's, for as long as the file's record lasts
};

}  // namespace

void run_extract(const std::string& installer_path, const std::string& destination, const CodePage& code_page,
                 Reporter& reporter) {
    PackageWalk walk(installer_path, code_page);
    TreeExtractor extractor(destination);
    WalkResult result = walk.walk(extractor, reporter);
    reporter.summary(destination, {result.files, result.directories, result.content_bytes, result.package_bytes});
}
