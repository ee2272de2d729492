// The record stream after the header: the one reading of its layout, for the installer and
// the tools alike.
#pragma once

#include <cstdint>

#include "package/reader.h"

struct PackageRecord {
    unsigned char kind;  // RECORD_FILE, RECORD_DIRECTORY, RECORD_PARENT, or a byte without meaning
    uint32_t size;       // RECORD_FILE: the bytes of content that follow, for the caller to read
    // RECORD_FILE and RECORD_DIRECTORY: the name as its users see it (up to a zero byte), a
    // heap block that the caller frees; null for the other kinds.
    char* name;
};

enum RecordRead {
    RECORD_READ,
    RECORDS_ENDED,          // the stream ended where a record would begin: the package is whole
    RECORD_DATA_BROKEN,     // the compressed data failed (or memory ran out); final_status tells how
    RECORD_CUT_SHORT,       // the stream ended inside this record, or inside the content before it
    RECORD_NAME_NOT_PLAIN,  // record.name is one that the name rule refuses (record_names.h)
};

// Reads the next record up to its content. Every record is read whole, the last one too, even
// when the read of its kind byte already meets the end of the stream.
RecordRead read_package_record(PackageStream& stream, PackageRecord& record);
