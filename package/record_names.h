#pragma once

// A record name must be one that Windows resolves to an entry of exactly that name inside the
// current directory. Anything else could put a file outside the place the records describe,
// or nowhere at all:
// - empty, or with a separator, a drive colon or a control character;
// - ending with a dot or a space, which Windows drops: "a." is "a", and "...", ".. " and ". ."
//   name the current directory or its parent;
// - a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, in any case and with
//   any extension): "nul.txt" opens the null device, not a file.
bool is_plain_record_name(const char* name);
