// The stub-image reader on files that are no stub or hold no package.
#include <gtest/gtest.h>

#include "package/stub_image.h"
#include "tests/support/installer_file.h"
#include "tests/unit/test_support.h"

namespace {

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
