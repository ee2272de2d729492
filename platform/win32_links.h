// Windows only: which reparse points lead elsewhere, for the installer's look along a path and
// the uninstaller's removal.
#pragma once

#include <windows.h>

// Junctions, symbolic links and mount points name another place; other reparse points (the
// placeholders of a cloud-synchronised folder, say) are the entry itself. No Windows reparse
// point has the tag 0, which is how Wine shows a POSIX symbolic link to a folder.
inline bool is_link(DWORD attributes, DWORD tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || IsReparseTagNameSurrogate(tag));
}
