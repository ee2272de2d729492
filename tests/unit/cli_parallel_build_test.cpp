// caskerel build -j: blocks compressed side by side make the installer that one thread makes,
// whose stream is the one libbz2 writes in one call, and bzip2 and verify accept it.
#include <gtest/gtest.h>

#include <bzlib.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace {

// Blocks of 100 KB: text and noise fill a few; a file of zeros is one run over two blocks.
class ParallelBuildTest : public CliTest {
protected:
    void SetUp() override {
        std::string text;
        for (int line = 0; text.size() < 600000; ++line) text += "line " + std::to_string(line) + " of the manual\n";
        write_tree(source, {{"docs/manual.txt", text}, {"data/noise.bin", incompressible_bytes(300000)},
                            {"data/zeros.bin", std::string(6000000, '\0')}, {"README.txt", "Orbit\n"}});
        write_manifest();
    }

    // The bzip2 stream of the installer at `path`: after the stub and package_total.
    std::string stream_of(const std::string& path) {
        return read_file(path).substr(package_offset(path) + 4);
    }

    // The bzip2 stream of the installer built with `jobs`.
    std::string stream_built_with(const std::string& jobs) {
        std::string path = dir / ("setup-" + jobs + ".exe");
        CommandResult built = run_caskerel({"build", manifest, "-o", path, "--block-size", "1", "-j", jobs});
        EXPECT_EQ(built.status, 0) << built.err;
        return stream_of(path);
    }
};

std::string decompress(const std::string& stream, size_t size) {
    std::string content(size + 1, '\0');
    unsigned produced = unsigned(content.size());
    EXPECT_EQ(BZ2_bzBuffToBuffDecompress(content.data(), &produced, const_cast<char*>(stream.data()),
                                         unsigned(stream.size()), 0, 0),
              BZ_OK);
    content.resize(produced);
    return content;
}

TEST_F(ParallelBuildTest, EveryNumberOfJobsGivesLibbz2sOwnStream) {
    std::string one = stream_built_with("1");
    for (const char* jobs : {"2", "4"}) EXPECT_TRUE(stream_built_with(jobs) == one) << jobs << " jobs";
    // Without -j, one job a core.
    ASSERT_EQ(build({"--block-size", "1"}).status, 0);
    EXPECT_TRUE(stream_of(installer) == one);

    std::string content = decompress(one, 7000000);
    EXPECT_GT(content.size(), 6900000u);
    EXPECT_TRUE(libbz2_stream(content, 1) == one);
}

TEST_F(ParallelBuildTest, Bzip2AndVerifyAcceptAStreamOfManyBlocks) {
    write_file(dir / "package.bz2", stream_built_with("4"));
    EXPECT_EQ(std::system(("bzip2 -t '" + dir / "package.bz2'").c_str()), 0);

    CommandResult verified = run_caskerel({"verify", dir / "setup-4.exe"});
    EXPECT_EQ(verified.status, 0) << verified.err;
    // The four files of the source and the uninstaller.
    EXPECT_NE(verified.out.find(" is sound: 5 files, 2 directories, "), std::string::npos) << verified.out;
}

}  // namespace
