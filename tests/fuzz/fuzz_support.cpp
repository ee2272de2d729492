/*
 * Gives every fuzz target one scratch folder per process, made on first use by a function-local
 * static and removed with everything in it when the process ends. start_fuzz_drives enters that
 * folder, empties the drives folder beneath it, resets the host platform onto it and names four
 * shell folders. fuzz_fail prints a message and aborts.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "caskerel-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the folder it made.
        if (!mkdtemp(pattern.data())) fuzz_fail("cannot make a scratch folder");
        path = pattern;
        drives = path + "/drives";
    }
    ~Scratch() {
        // Leaves the folder before removing it, so it is not the current directory; if chdir
        // fails, nothing is removed.
        if (chdir("/") == 0) fs::remove_all(path);
    }
    std::string path, drives;
};

Scratch& scratch() {
    static Scratch folder;
    return folder;
}

}  // namespace

const std::string& fuzz_scratch() { return scratch().path; }

const std::string& fuzz_drives() { return scratch().drives; }

void start_fuzz_drives() {
    if (chdir(fuzz_scratch().c_str()) != 0) fuzz_fail("cannot enter the scratch folder");
    fs::remove_all(fuzz_drives());
    host_reset(fuzz_drives());
    host.shell_folders = {{"Desktop", "C:\\Users\\me\\Desktop"},
                          {"Programs", "C:\\Users\\me\\Start Menu\\Programs"},
                          {"Start Menu", "C:\\Users\\me\\Start Menu"},
                          {"Startup", "C:\\Users\\me\\Start Menu\\Programs\\Startup"}};
}

void write_whole_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush()) fuzz_fail("cannot write " + path);
}

void fuzz_fail(const std::string& what) {
    fprintf(stderr, "caskerel fuzz: %s\n", what.c_str());
    fflush(stderr);
    abort();
}
