// What a user does with the uninstaller, done by a test program: start it (or Wine's own
// uninstaller program, which starts it), answer its question, acknowledge its messages, and
// wait until every stage of it has ended.
#pragma once

#include <string>
#include <vector>

#include "tests/support/windows_driver/driver.h"

struct MessageSeen {
    std::string title, text;
};

struct UninstallRun {
    std::vector<MessageSeen> messages;  // in the order they were shown
    bool window_seen = false;           // the uninstaller's window, with its progress bar
    unsigned long status = 0;           // the started program's exit status
};

// Starts `program` with `arguments` in the drive's root, answers the uninstaller's question
// with Yes or No, presses OK on every other message, and returns once the program and every
// stage of the uninstaller have ended. A picture of the window goes to `picture` unless it is
// empty. Throws when that takes longer than two minutes.
UninstallRun run_uninstaller(const std::string& program, const std::string& arguments, bool yes,
                             const std::string& picture = "");
// The same for a program already started.
UninstallRun watch_uninstallation(Program started, bool yes, const std::string& picture = "");
