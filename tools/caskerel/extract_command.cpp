// caskerel extract: unpacks the tree as the installer would, into a folder of the user's
// choosing and nowhere else. Every name has passed the walk's plain-name check, and every
// step goes through a directory descriptor with O_NOFOLLOW, so neither a name in the package
// nor a symbolic link already in the folder leads out of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"
#include "tools/caskerel/package_walk.h"

namespace {

class TreeExtractor : public RecordVisitor {
public:
    TreeExtractor(std::string destination, const CodePage& code_page)
        : destination_(std::move(destination)), code_page_(code_page) {
        std::error_code error;
        std::filesystem::create_directories(destination_, error);
        int fd = open(destination_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) fail(destination_, "cannot open the folder");
        folders_.push_back(fd);
    }

    ~TreeExtractor() override {
        if (file_ >= 0) close(file_);
        for (int fd : folders_) close(fd);
    }

    void enter_directory(const std::string& name, const std::string& path) override {
        std::string local_name = code_page_.decode(name);
        if (mkdirat(folders_.back(), local_name.c_str(), 0777) != 0 && errno != EEXIST)
            fail(where(path), "cannot create the directory");
        int fd = openat(folders_.back(), local_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (fd < 0) fail(where(path), "cannot enter the directory");
        folders_.push_back(fd);
    }

    void leave_directory() override {
        close(folders_.back());
        folders_.pop_back();
    }

    void begin_file(const std::string& name, const std::string& path, uint32_t) override {
        file_path_ = where(path);
        file_ = openat(folders_.back(), code_page_.decode(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                       0666);
        if (file_ < 0) fail(file_path_, "cannot create the file");
    }

    void file_data(const char* data, size_t size) override {
        while (size > 0) {
            ssize_t written = write(file_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) fail(file_path_, "cannot write");
            data += written;
            size -= size_t(written);
        }
    }

    void end_file() override {
        int status = close(file_);
        file_ = -1;
        if (status != 0) fail(file_path_, "cannot write");
    }

private:
    std::string where(const std::string& path) const { return destination_ + "/" + path; }

    [[noreturn]] static void fail(const std::string& path, const char* what) {
        throw CommandError(EXIT_BAD_DATA, path, std::string(what) + ": " + strerror(errno));
    }

    std::string destination_;
    const CodePage& code_page_;
    std::vector<int> folders_;  // descriptors from the destination down to the current directory
    int file_ = -1;
    std::string file_path_;
};

}  // namespace

void run_extract(const std::string& installer_path, const std::string& destination, const CodePage& code_page,
                 Reporter& reporter) {
    PackageWalk walk(installer_path, code_page);
    TreeExtractor extractor(destination, code_page);
    WalkResult result = walk.walk(extractor, reporter);
    reporter.summary(destination, {result.files, result.directories, result.package_bytes, result.content_bytes});
}
