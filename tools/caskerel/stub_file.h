// The installer stub that a build puts in front of the package.
#pragma once

#include <string>

// caskerel-stub.exe in the folder of the running caskerel program.
std::string default_stub_path();

// The stub's bytes. Throws a CommandError unless the file is a stub whose PACKAGE_OFFSET is
// its own size: a package appended anywhere else would never be found by the installer.
std::string read_stub(const std::string& path);
