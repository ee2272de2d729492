// PACKAGE_OFFSET: where the package begins in the installer file, which is the size of the
// finished stub. The build writes the value after linking (tools/seal_stub.cpp), into a
// section of its own so that tools can find and check it in any stub.
#pragma once

#include <cstdint>

#define PACKAGE_OFFSET_SECTION ".pkgoff"

// volatile: the value in the file changes after compilation, so it must never be folded.
extern const volatile uint32_t PACKAGE_OFFSET;
