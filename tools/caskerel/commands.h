// The subcommands of caskerel. Each throws a CommandError when it fails.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "package/writer.h"
#include "tools/caskerel/code_page.h"
#include "tools/caskerel/manifest.h"
#include "tools/caskerel/reporter.h"

struct BuildOptions {
    std::string manifest_path = "caskerel.toml";
    std::string output_path;
    std::string stub_path;  // empty: the stub next to the caskerel program
    ManifestOptions keys;   // in place of the manifest's
    int block_size = DEFAULT_BLOCK_SIZE;
    // Threads that compress blocks side by side; the installer is the same for any number.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

// Each thread has up to two blocks in hand and libbz2's 8 MB of work space.
constexpr unsigned MAX_JOBS = 256;

void run_build(const BuildOptions& options, Reporter& reporter);
// Writes a commented caskerel.toml for the folder `folder` that builds as it is; never
// replaces one.
void run_init(const std::string& folder, Reporter& reporter);

// The code page of these decodes the installer's strings for the terminal and names the
// extracted files in UTF-8. With `json`, list and verify print their result as one JSON object
// (README, "The caskerel command"), whatever the reporter's verbosity.
void run_list(const std::string& installer_path, const CodePage& code_page, bool json);
void run_extract(const std::string& installer_path, const std::string& destination, const CodePage& code_page,
                 Reporter& reporter);
void run_verify(const std::string& installer_path, const CodePage& code_page, Reporter& reporter, bool json);
void run_log(const std::string& log_path, const CodePage& code_page);
