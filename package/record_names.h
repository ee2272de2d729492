#pragma once

// A record name must name one entry inside the current directory: not empty, not "." or "..",
// and without a separator, a drive colon or a control character. Anything else could put a
// file outside the place the records describe.
bool is_plain_record_name(const char* name);
