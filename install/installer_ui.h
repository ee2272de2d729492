// What the installation engine asks of the user interface while it runs: ui/ in the stub, a
// recorder in the tests.
#pragma once

// Redraws the progress bar for bytes_done of progress_total, straight onto the window: no
// message is handled while the installation runs.
void draw_progress();

// Enables the button and labels it "Completed".
void enable_completed_button();
