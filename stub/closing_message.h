#pragma once

// Tells the user how the installation ended, after the message loop. A clean installation
// names the product and install_dir and offers to start run_command; one that went wrong says
// what did. Returns the process's exit status: 0, or 1 after a failure.
int show_closing_message();
