// A second, plain reading of a package's compressed stream, written apart from the installer's
// reader and record walk, as the fuzz targets' judge of what the installer should make of it.
#pragma once

#include <string>

enum PackageVerdict {
    VERDICT_SOUND,     // the installer must install it without calling it damaged
    VERDICT_DAMAGED,   // the installer must not call it a success
    VERDICT_UNJUDGED,  // too large to judge here
};

// `stream` is what follows package_total: one bzip2 stream, perhaps damaged or cut short.
PackageVerdict judge_package(const std::string& stream);
