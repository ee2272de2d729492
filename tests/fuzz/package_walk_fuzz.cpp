// Any package behind a stub, read by caskerel as list and verify (as text and as JSON) and
// extract read it, in one of the code pages it takes. Whatever the package holds must come out
// as the command's own error, never a crash or another exception; and extract writes inside its
// folder only.
//
// Input: a code-page byte, then the package's stream as tests/fuzz/fuzz_package.h describes.
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "tests/fuzz/fuzz_package.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"

namespace fs = std::filesystem;

namespace {

const unsigned CODE_PAGES[] = {1252, 932, 65001, 1251, 936};

template <typename Command>
void run(Command command) {
    try {
        command();
    } catch (const CommandError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // list's listing is not what is looked at here.
    if (!freopen("/dev/null", "w", stdout)) fuzz_fail("cannot silence the listing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CodePage code_page = *CodePage::open(CODE_PAGES[data[0] % std::size(CODE_PAGES)]);
    const std::string folder = fuzz_scratch() + "/walk", installer = folder + "/setup.exe", out = folder + "/out";
    fs::remove_all(folder);
    fs::create_directories(folder);
    write_whole_file(installer, fuzz_stub() + std::string(4, '\0') + fuzz_package_stream(data + 1, size - 1));

    Reporter quiet(Verbosity::QUIET);
    for (bool json : {false, true}) {
        run([&] { run_list(installer, code_page, json); });
        run([&] { run_verify(installer, code_page, quiet, json); });
    }
    run([&] { run_extract(installer, out, code_page, quiet); });
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path() != installer && entry.path() != out) fuzz_fail("extract wrote " + entry.path().string());
    return 0;
}
