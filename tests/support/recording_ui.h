// The user interface calls of the installation engine, recorded instead of drawn.
#pragma once

#include <cstdint>
#include <vector>

struct RecordedUi {
    std::vector<uint32_t> progress_draws;  // bytes_done at each draw_progress()
    int completed_button_calls = 0;
};

extern RecordedUi recorded_ui;
