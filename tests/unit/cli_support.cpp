/*
 * Runs caskerel, or any other program, as a child process with its stdout, stderr, exit status and
 * peak memory captured, and provides the file-tree helpers the CLI tests compare against.
 * run_caskerel_in forks, points the child's output at two pipes, changes into the given folder and
 * execs; the parent drains both pipes with poll and only then reaps the child with wait4.
 * caskerel_json runs a caskerel command through jq under bash. Trees are maps from relative path
 * to content, where keys ending in '/' are directories. read_installed_tree swaps the
 * uninstaller's bytes for a marker when its code matches the built uninstaller's.
 */
#include "tests/unit/cli_support.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/capability.h>

#include <filesystem>
#include <stdexcept>

#include "package/format.h"
#include "package/stub_image.h"
#include "tests/support/installer_file.h"

namespace fs = std::filesystem;

namespace {

// Reads both pipes to their end without letting either fill up.
void drain_pipes(int out_fd, int err_fd, CommandResult& result) {
    // Index i of fds and sinks refer to the same stream, stdout first.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) throw std::runtime_error("poll failed");
        for (int i = 0; i < 2; ++i) {
            // A closed stream is set to -1, which poll ignores, so only streams that are still
            // open and have events are read.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, size_t(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

CommandResult run_caskerel(const std::vector<std::string>& arguments, const RunOptions& options) {
    return run_caskerel_in(".", arguments, options);
}

CommandResult run_caskerel_in(const std::string& directory, const std::vector<std::string>& arguments,
                              const RunOptions& options) {
    // The c_str pointers stay valid until execv because arguments outlives the call.
    std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // After dup2 the child writes into the pipes. stdin is closed, so a child that reads it
        // gets an error instead of waiting.
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(STDIN_FILENO);
        // A failed chdir exits with 127, the same status a failed exec gives.
        if (chdir(directory.c_str()) != 0) _exit(127);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (options.without_read_override) {
            // Root gets the bounding set at exec; outside it the capabilities are gone.
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must close its write ends, or drain_pipes would never see end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);
    CommandResult result{-1, "", ""};
    // Draining before waiting matters: a child that writes more than a pipe holds would otherwise
    // block forever while the parent waits.
    drain_pipes(out_pipe[0], err_pipe[0], result);
    int status;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // A child killed by a signal reports 128 plus the signal number, as shells do. For example,
    // SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peak_memory_kb = usage.ru_maxrss;
    return result;
}

CommandResult caskerel_json(const std::vector<std::string>& arguments, const std::string& filter) {
    // Under bash -c, $0 is the caskerel program, $1 is the filter and ${@:2} is the command's
    // arguments. pipefail makes a caskerel failure show in the status, and jq -j adds no trailing
    // newline.
    std::vector<std::string> shell{"-c", "set -o pipefail; \"$0\" \"${@:2}\" | jq -j \"$1\"", CASKEREL_PROGRAM, filter};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return run_caskerel(shell, {.program = "/bin/bash"});
}

std::string stub_path() { return (fs::path(CASKEREL_PROGRAM).parent_path() / "caskerel-stub.exe").string(); }

std::string uninstaller_path() {
    return (fs::path(CASKEREL_PROGRAM).parent_path() / "caskerel-uninstall.exe").string();
}

uint32_t package_offset(const std::string& installer) {
    FILE* file = fopen(installer.c_str(), "rb");
    std::optional<StubImage> image = file ? read_stub_image(file) : std::nullopt;
    if (file) fclose(file);
    // Throws instead of returning an offset, so a test cannot read a package from a file that has
    // none.
    if (!image) throw std::runtime_error(installer + " has no PACKAGE_OFFSET");
    return image->package_offset;
}

std::string code_and_data(const std::string& program) {
    TempDir dir;
    // objcopy drops .rsrc and .reloc, so the comparison covers code and data only. A failed copy
    // gives an empty string.
    CommandResult copied = run_caskerel({"-O", "binary", "-R", ".rsrc", "-R", ".reloc", program, dir / "code"},
                                        {.program = "/usr/bin/x86_64-w64-mingw32-objcopy"});
    return copied.status == 0 ? read_file(dir / "code") : "";
}

Tree read_installed_tree(const std::string& root) {
    Tree tree = read_tree(root);
    auto uninstaller = tree.find(UNINSTALLER_NAME);
    if (uninstaller == tree.end()) return tree;
    std::string code = code_and_data(root + "/" + UNINSTALLER_NAME);
    // The extracted copy's code must be non-empty, so two failed copies never count as a match.
    if (!code.empty() && code == code_and_data(uninstaller_path())) uninstaller->second = CASKERELS_UNINSTALLER;
    return tree;
}

void write_tree(const std::string& root, const Tree& tree) {
    fs::create_directories(root);
    for (const auto& [path, content] : tree) {
        fs::path full = fs::path(root) / path;
        if (path.ends_with('/')) {
            fs::create_directories(full);
        } else {
            fs::create_directories(full.parent_path());
            write_file(full.string(), content);
        }
    }
}

Tree read_tree(const std::string& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string path = fs::relative(entry.path(), root).string();
        // Directories get a trailing slash to match the keys that write_tree takes.
        if (entry.is_directory())
            tree[path + "/"] = "";
        else
            tree[path] = read_file(entry.path().string());
    }
    return tree;
}

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

std::vector<std::string> tree_paths(const std::string& root) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        paths.push_back(fs::relative(entry.path(), root).string());
    // Sorted because recursive_directory_iterator gives no particular order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The extra text follows source, so any top-level keys in it must come before a table such as
// [[shortcuts]].
std::string orbit_manifest(const std::string& extra) {
    return "product_name = \"Orbit\"\n"
           "install_dir = 'C:\\Orbit'\n"
           "source = \"src\"\n" +
           extra;
}

void CliTest::write_manifest(const std::string& extra) { write_file(manifest, orbit_manifest(extra)); }

CommandResult CliTest::build(const std::vector<std::string>& more, const RunOptions& options) {
    std::vector<std::string> arguments{"build", manifest, "-o", installer};
    // Extra options go after "-o installer", so tests can add any build option.
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run_caskerel(arguments, options);
}
