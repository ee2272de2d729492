// The user interface calls of the installation engine, recorded instead of drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct RecordedUi {
    std::vector<uint32_t> progress_draws;  // bytes_done at each draw_progress()
    int completed_button_calls = 0;
    int cancel_questions = 0;  // calls of cancel_requested()
    int cancel_at = -1;        // the call from which on the user has cancelled; never when negative
    // Called at each cancel_requested(), for tests that look at the installation meanwhile.
    std::function<void()> on_question;
};

extern RecordedUi recorded_ui;
