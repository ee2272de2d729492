#pragma once

#include <string>

#include "tests/support/installer_reset.h"

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The bzip2 stream that libbz2 writes for `content` given with BZ_RUN and then ended with
// BZ_FINISH: where the content ends just as a block fills, the last run has a block of its
// own (given all at once with BZ_FINISH, it would go into the full block).
std::string libbz2_stream(const std::string& content, int level);
