// The files that come with the caskerel program and lie beside it: the installer stub and the
// uninstaller, both built for Windows with it.
#pragma once

#include <string>

// `name` in the folder of the running caskerel program.
std::string beside_caskerel(const char* name);
