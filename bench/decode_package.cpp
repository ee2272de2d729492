// decode-package SETUP OFFSET: reads SETUP's package as the stub does (the same reader, the same
// libbz2 build, the same threads, the same 32 KB chunks) and throws the bytes away; prints the
// milliseconds from opening to the end of the stream and the threads that decoded. Set beside
// the installation's time, it tells decoding under Wine from what the installation does with
// the bytes.
#include <cstdio>
#include <cstdlib>

#include "bench/milliseconds.h"
#include "package/format.h"
#include "package/reader.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: decode-package SETUP OFFSET\n");
        return 2;
    }
    static char chunk[EXTRACT_CHUNK_SIZE];
    double start = now_ms();
    PackageStream stream{};
    uint32_t package_total;
    if (open_package_file(stream, argv[1], uint32_t(strtoul(argv[2], nullptr, 10)), package_total) != PACKAGE_OPENED) {
        fprintf(stderr, "decode-package: %s: no package at offset %s\n", argv[1], argv[2]);
        return 1;
    }
    while (read_package_bytes(stream, chunk, EXTRACT_CHUNK_SIZE) == EXTRACT_CHUNK_SIZE) {
    }
    bool ended = stream.last_status == BZ_STREAM_END;
    unsigned threads = stream.decoding_threads;
    close_package(stream);
    if (!ended) {
        fprintf(stderr, "decode-package: %s: the stream is damaged\n", argv[1]);
        return 1;
    }
    printf("%.0f %u\n", now_ms() - start, threads);
    return 0;
}
