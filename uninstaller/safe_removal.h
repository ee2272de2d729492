// Removing one file, or one folder when it is empty, without following a link: the path must
// lead, name by name, to the very entry it names. A junction, symbolic link or mount point on
// the way would lead the removal to another place, where whoever wrote the log could not
// otherwise remove anything.
#pragma once

enum RemovalResult {
    REMOVAL_DONE,          // removed, or not there
    REMOVAL_IN_USE,        // a program holds the file open or runs it
    REMOVAL_NOT_EMPTY,     // the folder holds something
    REMOVAL_THROUGH_LINK,  // a junction, symbolic link or mount point on the way or at the end
    REMOVAL_ELSEWHERE,     // the path leads to an entry of another path
    REMOVAL_WRONG_TYPE,    // a folder where a file was expected, or the reverse
    REMOVAL_FAILED,        // refused for another reason: rights, a read-only file
};

// `path` is absolute, below a drive, without a trailing backslash.
RemovalResult remove_file(const char* path);
RemovalResult remove_empty_folder(const char* path);
