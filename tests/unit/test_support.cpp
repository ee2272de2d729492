#include "tests/unit/test_support.h"

#include <bzlib.h>

#include <filesystem>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "caskerel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string libbz2_stream(const std::string& content, int level) {
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, level, 0, 0) != BZ_OK) throw std::runtime_error("BZ2_bzCompressInit failed");
    std::string out(content.size() + content.size() / 50 + 1024, '\0');
    stream.next_in = const_cast<char*>(content.data());
    stream.avail_in = unsigned(content.size());
    stream.next_out = out.data();
    stream.avail_out = unsigned(out.size());
    int status = BZ_RUN_OK;
    while (stream.avail_in > 0 && status == BZ_RUN_OK) status = BZ2_bzCompress(&stream, BZ_RUN);
    while (status == BZ_RUN_OK || status == BZ_FINISH_OK) status = BZ2_bzCompress(&stream, BZ_FINISH);
    out.resize(out.size() - stream.avail_out);
    BZ2_bzCompressEnd(&stream);
    if (status != BZ_STREAM_END) throw std::runtime_error("libbz2 could not compress");
    return out;
}
