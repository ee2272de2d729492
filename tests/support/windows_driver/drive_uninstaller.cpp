// drive-uninstaller yes|no PICTURE PROGRAM [ARGUMENT...]: takes an installation back as a user
// would (tests/support/windows_driver/uninstall_driver.h), starting PROGRAM, the uninstaller or Wine's uninstaller
// program, and prints each message the uninstaller showed, whether its window showed its
// progress bar (then saved as PICTURE), and PROGRAM's exit status.
#include <cstdio>
#include <string>

#include "tests/support/windows_driver/uninstall_driver.h"

int main(int argc, char** argv) {
    const std::string answer = argc > 1 ? argv[1] : "";
    if (argc < 4 || (answer != "yes" && answer != "no")) {
        fprintf(stderr, "usage: drive-uninstaller yes|no PICTURE PROGRAM [ARGUMENT...]\n");
        return 1;
    }
    std::string arguments;
    for (int i = 4; i < argc; ++i) arguments += (i > 4 ? " " : "") + std::string(argv[i]);
    try {
        UninstallRun run = run_uninstaller(argv[3], arguments, answer == "yes", argv[2]);
        for (const MessageSeen& message : run.messages) printf("%s box: %s\n", message.title.c_str(), message.text.c_str());
        printf("Uninstaller window: %s\n", run.window_seen ? "shown with its progress bar" : "not shown");
        printf("Exit status: %lu\n", run.status);
    } catch (const std::exception& error) {
        fprintf(stderr, "drive-uninstaller: %s\n", error.what());
        return 1;
    }
    return 0;
}
