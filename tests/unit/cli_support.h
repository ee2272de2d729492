// Helpers for the tests of the caskerel command: running the real program as a process, and
// file trees written and read back as maps.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/unit/test_support.h"

struct CommandResult {
    int status;  // the exit status; 128 + the signal number when a signal ended the program
    std::string out;
    std::string err;
    long peak_memory_kb = 0;  // the most memory the program held at once (its resident set)
};

struct RunOptions {
    // Runs the program without the capabilities that let root read any file, so that file
    // permissions refuse it as they refuse everyone else.
    bool without_read_override = false;
    // Another copy of the program, in a folder with other files beside it.
    std::string program = CASKEREL_PROGRAM;
};

// Programs of icoutils that read icons and resources, for reading back what caskerel wrote.
constexpr char WRESTOOL[] = "/usr/bin/wrestool";
constexpr char ICOTOOL[] = "/usr/bin/icotool";

// Runs build/bin/caskerel with `arguments`, standard input closed.
CommandResult run_caskerel(const std::vector<std::string>& arguments, const RunOptions& options = {});
// The same in the folder `directory`.
CommandResult run_caskerel_in(const std::string& directory, const std::vector<std::string>& arguments,
                              const RunOptions& options = {});

// Runs caskerel with `arguments`, which make it print JSON, and what jq prints of it for
// `filter`, raw and without a line break after it (jq -j).
CommandResult caskerel_json(const std::vector<std::string>& arguments, const std::string& filter);

// The stub that caskerel uses when no --stub is given.
std::string stub_path();
// The uninstaller that caskerel packs as "__uninst.exe".
std::string uninstaller_path();

// Where the package begins in the installer at `path`: its stub's PACKAGE_OFFSET. build gives
// the stub the product's resources, so it is longer than caskerel-stub.exe.
uint32_t package_offset(const std::string& installer);

// A program's sections as the loader lays them out, but for its resources and the base
// relocations behind them: the bytes that build leaves as they were (objcopy reads them). Empty
// for a file that is no program.
std::string code_and_data(const std::string& program);

// A file tree: relative path to content, and a path that ends in '/' names a directory.
using Tree = std::map<std::string, std::string>;

void write_tree(const std::string& root, const Tree& tree);
Tree read_tree(const std::string& root);

// Stands for caskerel's uninstaller in a tree that read_installed_tree reads: build gives it the
// product's resources, so only its code and data are those of uninstaller_path().
constexpr char CASKERELS_UNINSTALLER[] = "(caskerel's uninstaller)";
// read_tree, with "__uninst.exe" at the top read as CASKERELS_UNINSTALLER when it is caskerel's.
Tree read_installed_tree(const std::string& root);

// Every name in `folder`, hidden ones too.
std::vector<std::string> folder_names(const std::string& folder);
// Every path below `root`, relative to it and sorted, without reading any file.
std::vector<std::string> tree_paths(const std::string& root);

// A manifest for the product "Orbit" in C:\Orbit from the folder "src", followed by `extra`.
std::string orbit_manifest(const std::string& extra = "");

// A temporary folder with a source tree in "src" and a manifest "caskerel.toml" for it.
class CliTest : public testing::Test {
protected:
    void TearDown() override { reset_installer(); }

    void write_manifest(const std::string& extra = "");
    // Builds dir/setup.exe from the manifest; `more` are further arguments.
    CommandResult build(const std::vector<std::string>& more = {}, const RunOptions& options = {});

    TempDir dir;
    std::string source = dir / "src";
    std::string manifest = dir / "caskerel.toml";
    std::string installer = dir / "setup.exe";
};
