#include "tools/caskerel/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/caskerel/command_error.h"

namespace {

[[noreturn]] void fail(const std::string& path, const char* doing) {
    throw CommandError(EXIT_BAD_DATA, path, std::string(doing) + ": " + strerror(errno));
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    // In the destination folder, so that the final rename stays on one file system.
    std::filesystem::path target(path_);
    temporary_path_ = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = mkstemp(temporary_path_.data());
    if (fd < 0) fail(path_, "cannot create");
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        close(fd);
        unlink(temporary_path_.c_str());
        fail(path_, "cannot create");
    }
}

OutputFile::~OutputFile() {
    if (!stream_) return;
    fclose(stream_);
    unlink(temporary_path_.c_str());
}

void OutputFile::commit() {
    // mkstemp makes the file private; the installer gets the mode any new executable gets.
    mode_t mask = umask(0);
    umask(mask);
    bool written = fchmod(fileno(stream_), 0777 & ~mask) == 0 && fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
    int close_status = fclose(stream_);
    stream_ = nullptr;
    if (!written || close_status != 0 || rename(temporary_path_.c_str(), path_.c_str()) != 0) {
        int saved = errno;
        unlink(temporary_path_.c_str());
        errno = saved;
        fail(path_, "cannot write");
    }
}
