// The built stub carries its own size as PACKAGE_OFFSET, so a package appended with plain
// concatenation is found.
#include <gtest/gtest.h>

#include "install/installer_state.h"
#include "package/stub_image.h"
#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"
#include "tests/unit/test_support.h"

namespace {

class BuiltStubTest : public testing::Test {
protected:
    void SetUp() override { stub = read_file(CASKEREL_STUB); }
    void TearDown() override { reset_installer(); }

    std::string stub;
    TempDir dir;
};

TEST_F(BuiltStubTest, PackageOffsetIsTheFileSize) {
    FILE* file = fopen(CASKEREL_STUB, "rb");
    ASSERT_NE(file, nullptr);
    std::optional<StubImage> image = read_stub_image(file);
    fclose(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->package_offset, stub.size());
}

TEST_F(BuiltStubTest, ConcatenatedPackageIsFound) {
    write_installer(dir / "package", {}, package(orbit_header()));
    write_file(dir / "setup.exe", stub + read_file(dir / "package"));

    FILE* file = fopen((dir / "setup.exe").c_str(), "rb");
    std::optional<StubImage> image = read_stub_image(file);
    fclose(file);
    ASSERT_TRUE(image);
    ASSERT_EQ(open_installer((dir / "setup.exe").c_str(), image->package_offset), PACKAGE_OPENED);
    EXPECT_STREQ(installer.head.header.product_name, "Orbit");
}

TEST(StubImage, RefusesFilesWithoutTheSection) {
    TempDir dir;
    for (const std::string& bytes : {std::string("not an executable"), std::string("MZ") + std::string(100, '\0')}) {
        write_file(dir / "x.exe", bytes);
        FILE* file = fopen((dir / "x.exe").c_str(), "rb");
        EXPECT_FALSE(read_stub_image(file));
        fclose(file);
    }
}

}  // namespace
