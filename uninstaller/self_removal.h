// How "__uninst.exe" leaves with the product. A running program's file cannot be deleted on
// Windows, so the uninstaller runs in three stages of one program:
//
// 1. "__uninst.exe", as the list of installed programs starts it, copies itself into the
//    Windows folder's Temp folder, opens the copy with FILE_FLAG_DELETE_ON_CLOSE in a handle
//    that its children inherit, starts the copy and waits for it, and ends with its status.
// 2. The copy removes the product (uninstaller/uninstallation.h) and, at the end, starts
//    stage 3 from its own file.
// 3. It waits until stage 1 has ended, deletes "__uninst.exe" and removes the installation
//    folder if it is empty, and ends.
//
// When the last process holding the inherited handle ends, stage 3, the system deletes the
// copy: the file tree is as it was before the installation, with no reboot. Windows opens a
// program's file for running with sharing that allows its deletion (a running program can be
// renamed, though not deleted), so the copy starts while the delete-on-close handle is open.
// The uninstall test shows all of this under Wine; on Windows it is long-standing behaviour
// that could not be tried here. Were a Windows to keep the copy, it would stay in the Windows
// Temp folder, which Disk Cleanup empties, and the installation would still be gone. Scheduling
// the deletion instead (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT) would leave "__uninst.exe"
// and its folder until the next start of Windows.
//
// The copy goes to the Windows folder's Temp folder, not to the user's: every program the
// user runs without elevation may write in the user's, and one that replaced the copy between
// its writing and its start would run with the administrator's rights. In the Windows Temp
// folder users may create files but not touch those of administrators.
#pragma once

// The copies are named so, followed by the process id of stage 1, a number and ".exe".
constexpr char STAGE_COPY_PREFIX[] = "caskerel-uninstall-";

// Runs the stage that the command line names; stage 1 without arguments. The exit status.
int run_stage(const char* command_line);

// Stage 2's last step: starts stage 3 for `folder` (with its trailing backslash), which also
// removes the folder when `remove_folder` says so and it is empty. False when it cannot start.
bool start_finishing_stage(const char* folder, bool remove_folder);
