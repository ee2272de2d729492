// The installer window: heading, rule, prompt or progress bar, and the one button that starts
// the installation and, once it has finished, ends the message loop.
#pragma once

#include <windows.h>

// Registers the class, creates, centres and shows the window and its button. Ends the
// process through a fatal report when any of them cannot be made.
void create_main_window();

// The window, null before it is created.
HWND installer_window();

// Dispatches messages until the quit message.
void run_message_loop();

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
