/*
 * Records the engine's UI calls in recorded_ui instead of drawing them.
 */
#include "tests/support/recording_ui.h"

#include "install/installer_state.h"
#include "install/installer_ui.h"

RecordedUi recorded_ui;

void draw_progress() { recorded_ui.progress_draws.push_back(installer.bytes_done); }

void enable_completed_button() { ++recorded_ui.completed_button_calls; }

bool cancel_requested() {
    int call = recorded_ui.cancel_questions++;
    if (recorded_ui.on_question) recorded_ui.on_question();
    // Calls count from 0, so with cancel_at 2, calls 0 and 1 answer no and every later call
    // answers yes.
    return recorded_ui.cancel_at >= 0 && call >= recorded_ui.cancel_at;
}
