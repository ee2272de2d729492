// What the installation engine asks of the user interface while it runs: ui/ in the stub, a
// recorder in the tests.
#pragma once

// Redraws the progress bar for bytes_done of progress_total, straight onto the window, which
// answers its messages only between the installation's steps.
void draw_progress();

// Enables the button and labels it "Completed".
void enable_completed_button();

// Lets the window answer between steps of the installation: the system's messages, its paint,
// and the close box, which asks the user whether to cancel. True once the user has cancelled.
bool cancel_requested();
