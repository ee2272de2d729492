// Any bytes as "__uninst.dat": every entry read lies inside the bytes, has a known kind, and
// the reading moves forward to the end or stops at the first fault.
#include <cstdint>

#include "package/uninstall_log_format.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LogFileEntry entry;
    size_t position = 0;
    for (;;) {
        size_t before = position;
        LogEntryRead read = read_log_entry(data, size, position, entry);
        if (read != LOG_ENTRY_READ) {
            if (position != before) fuzz_fail("a refused entry moved the position");
            if ((read == LOG_ENDED) != (position == size)) fuzz_fail("the end is not where the bytes end");
            return 0;
        }
        if (position <= before || position > size) fuzz_fail("the position did not move forward inside the bytes");
        const auto* path = reinterpret_cast<const uint8_t*>(entry.path);
        if (path < data + before || path + entry.length != data + position) fuzz_fail("the path lies outside its entry");
        if (!log_kind_name(entry.kind)) fuzz_fail("an entry of no kind was read");
    }
}
