#pragma once

#include <string>

#include "tests/support/stub_state.h"

// Removes the tree at `root`, however deep, from its deepest folder up with nothing but the
// current directory as a handle (PATH_MAX limits the paths that std::filesystem can take), and
// returns how many directories it held, itself included. The current directory ends at "/".
size_t remove_deep_tree(const std::string& root);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    // In memory where the machine offers a tmpfs (/dev/shm), for tests that make many folders.
    static TempDir in_memory();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    explicit TempDir(const std::string& parent);
    std::string path_;
};

// The bzip2 stream that libbz2 writes for `content` given with BZ_RUN and then ended with
// BZ_FINISH: where the content ends just as a block fills, the last run has a block of its
// own (given all at once with BZ_FINISH, it would go into the full block).
std::string libbz2_stream(const std::string& content, int level);
