// The uninstallation proper, stage 2 of uninstaller/self_removal.h: the log read and judged,
// the one question, the removal in the log's order, the registration, the closing message.
#pragma once

// `folder` is the installation folder with its trailing backslash, where "__uninst.dat" lies.
// The exit status: 0 when everything the log names is gone or the user said No, 1 otherwise.
int run_uninstallation(const char* folder);
