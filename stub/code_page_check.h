#pragma once

// Compares the package's code page, which caskerel build records among the stub's resources,
// with the one Windows gives the installer. Where they differ and the package holds text beyond
// ASCII, Windows would create its files, folders, shortcuts and entries under other names than
// the publisher's: the installer then says which Windows it needs in a message box titled
// "Setup" and ends with status 1, before its window opens and before anything is made.
void require_package_code_page();
