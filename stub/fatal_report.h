#pragma once

// Reports an error that ends the installer before or without its window: a message box
// titled "Setup" with the error icon and no owner, then exit status 1.
[[noreturn]] void fatal_report(const char* text);
