// The progress bar as the window paints it; the installation engine draws it after every
// chunk through draw_progress (install/installer_ui.h), which draws only a changed width.
#pragma once

// Draws the whole bar, whatever was drawn before: for a window painted afresh.
void redraw_progress();
