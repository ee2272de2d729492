#pragma once

// Opens the package behind the running stub and reads everything ahead of its records. On
// failure it shows "Package error", "Missing data" or "Data error" in a message box titled
// "Setup" and ends the process with status 1.
void open_package();
