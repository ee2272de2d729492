/*
 * Reads one record: its kind byte, a size for files, and a name for files and directories. It
 * stops at the first short read.
 */
#include "package/records.h"

#include "package/record_names.h"

namespace {

RecordRead failure(const PackageStream& stream) {
    // A negative final_status is a bzip2 or memory failure. Anything else means the stream ended
    // early.
    return stream.final_status < 0 ? RECORD_DATA_BROKEN : RECORD_CUT_SHORT;
}

}  // namespace

RecordRead read_package_record(PackageStream& stream, PackageRecord& record) {
    record = PackageRecord{};
    if (stream.incomplete) return failure(stream);
    // A kind byte that does not arrive at BZ_STREAM_END is the clean end. That read set
    // incomplete, so it is cleared.
    if (read_package_bytes(stream, &record.kind, 1) == 0) {
        if (stream.final_status != BZ_STREAM_END) return failure(stream);
        stream.incomplete = false;  // no record began: the package is whole
        return RECORDS_ENDED;
    }
    if (record.kind == RECORD_FILE) record.size = read_package_u32(stream);
    if (record.kind == RECORD_FILE || record.kind == RECORD_DIRECTORY) {
        record.name = read_package_string(stream);
        if (stream.incomplete) return failure(stream);
        // The name is never null here, since running out of memory sets incomplete.
        if (!is_plain_record_name(record.name)) return RECORD_NAME_NOT_PLAIN;
    }
    return RECORD_READ;
}
