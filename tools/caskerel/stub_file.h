// The installer stub that a build puts in front of the package.
#pragma once

#include <string>

// A Windows program that comes with caskerel, such as "caskerel-stub.exe": beside the running
// caskerel program (as the build leaves them), or else in the folder that an installation of
// caskerel puts it in (share/caskerel).
std::string companion_path(const char* file_name);

// The stub's bytes. Throws a CommandError unless the file is a stub whose PACKAGE_OFFSET is
// its own size: a package appended anywhere else would never be found by the installer.
std::string read_stub(const std::string& path);
