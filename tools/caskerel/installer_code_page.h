// The code page of an installer's strings and names, which caskerel build records among the
// stub's resources (package/program_resources.h), for list, extract and verify.
#pragma once

#include <string>

// Read as Western Windows reads it: an installer that names no code page, a stub joined to a
// package by hand.
constexpr unsigned UNNAMED_CODE_PAGE = 1252;

// The code page that the installer at `installer_path` names, or UNNAMED_CODE_PAGE. Throws a
// CommandError when its resources are damaged. An installer that is no installer at all, or is
// cut short, gives UNNAMED_CODE_PAGE: reading its package says what is wrong with it.
unsigned installer_code_page(const std::string& installer_path);
