// The resource tree that caskerel writes, read back by its own reader and, in the built stub,
// by wrestool (icoutils), which did not write it; and the reader on damaged trees.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"
#include "tools/caskerel/program_image.h"
#include "tools/caskerel/resource_tree.h"

namespace {

constexpr uint32_t RVA = 0x25000;

// In the order the tree holds them: named types before numbered ones, and so on down.
const std::vector<Resource> SAMPLE = {
    {resource_name("ZEBRA"), resource_number(1), 0, "striped"},
    {resource_number(3), resource_number(1), 1033, std::string(1305, 'i')},
    {resource_number(3), resource_number(2), 1033, "odd"},
    {resource_number(10), resource_name("CODEPAGE"), 1033, std::string("\xE9\xFD\0\0\1\0\0\0", 8)},
    {resource_number(14), resource_name("A"), 1033, "group"},
    {resource_number(24), resource_number(1), 0, "neutral"},
    {resource_number(24), resource_number(1), 1031, "German"},
    {resource_number(24), resource_number(1), 1033, "English"},
};

TEST(ResourceTree, ReadsBackWhatItWrote) {
    std::vector<Resource> shuffled(SAMPLE.rbegin(), SAMPLE.rend());
    std::string section = write_resource_tree(shuffled, RVA);
    EXPECT_EQ(section, write_resource_tree(SAMPLE, RVA)) << "the order given changes the bytes";
    std::optional<std::vector<Resource>> read = read_resource_tree(section, RVA);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, SAMPLE);
    EXPECT_FALSE(read_resource_tree(section, RVA + 0x1000)) << "data addresses must lie in the section";
}

TEST(ResourceTree, ReadsTheStubAsWrestoolDoes) {
    std::vector<Resource> resources = ProgramImage(stub_path(), read_file(stub_path())).resources();
    std::ostringstream listing;
    for (const Resource& r : resources) {
        auto id = [](const ResourceId& id) {
            return id.name.empty() ? std::to_string(id.number) : "'" + std::string(id.name.begin(), id.name.end()) + "'";
        };
        listing << "--type=" << id(r.type) << " --name=" << id(r.name) << " --language=" << r.language << " size="
                << r.data.size() << "\n";
    }
    CommandResult listed = run_caskerel({"-l", stub_path()}, {.program = WRESTOOL});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::string expected;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        // "--type=3 --name=1 --language=1033 [type=icon offset=0x25120 size=1305]"
        size_t size = line.find("size=");
        expected += line.substr(0, line.find(" [")) + " " + line.substr(size, line.find(']') - size) + "\n";
    }
    EXPECT_EQ(listing.str(), expected);
    EXPECT_EQ(resources.size(), 4u);  // two pictures of the cask, their group, the manifest
}

// A tree with one type and one name holds two directory entries besides its languages.
TEST(ResourceTree, ReadsUpToTheLimitOfEntries) {
    for (size_t languages : {MAX_RESOURCE_ENTRIES - 2, MAX_RESOURCE_ENTRIES - 1}) {
        std::vector<Resource> resources;
        for (size_t i = 0; i < languages; ++i)
            resources.push_back({resource_number(10), resource_number(1), uint16_t(i), "x"});
        bool fits = languages + 2 <= MAX_RESOURCE_ENTRIES;
        EXPECT_EQ(read_resource_tree(write_resource_tree(resources, RVA), RVA).has_value(), fits) << languages;
    }
}

// A change to SAMPLE's tree: its root table, at 0, counts one named and four numbered types,
// whose entries follow at 16 (ZEBRA), 24 (3), 32 (10), 40 (14) and 48 (24), each a name or
// number and the offset of the type's table.
struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
};

void put_u32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (8 * i));
}
uint32_t get_u32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

const Damage DAMAGES[] = {
    {"RootEntriesBeyondTheSection", [](std::string& s) { s[14] = char(s.size() / 8), s[15] = 0; }},
    {"NameBeyondTheSection", [](std::string& s) { put_u32(s, 16, 0x80000000 | uint32_t(s.size())); }},
    {"NamedEntryCountedAsNumber", [](std::string& s) { s[12] = 0, s[14] = 5; }},
    {"TableBeyondTheSection", [](std::string& s) { put_u32(s, 20, 0x80000000 | uint32_t(s.size())); }},
    {"DataWhereATableBelongs", [](std::string& s) { put_u32(s, 20, get_u32(s, 20) & 0x7FFFFFFF); }},
    {"TypeNumberAboveSixteenBits", [](std::string& s) { put_u32(s, 24, 0x10003); }},
    {"TypesOutOfOrder", [](std::string& s) { put_u32(s, 24, 24); }},
    {"TypeTwice", [](std::string& s) { put_u32(s, 32, 3); }},
    // Type 3 leads back to the root, whose entries lead to tables where languages lead to data.
    {"TypeLeadingToTheRoot", [](std::string& s) { put_u32(s, 28, 0x80000000); }},
};

class DamagedTreeTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTreeTest, IsRefused) {
    std::string section = write_resource_tree(SAMPLE, RVA);
    GetParam().apply(section);
    EXPECT_FALSE(read_resource_tree(section, RVA));
}

INSTANTIATE_TEST_SUITE_P(Trees, DamagedTreeTest, testing::ValuesIn(DAMAGES),
                         [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST(ResourceTree, RefusesEveryCutSection) {
    std::string section = write_resource_tree(SAMPLE, RVA);
    for (size_t size = 0; size < section.size(); ++size)
        EXPECT_FALSE(read_resource_tree(section.substr(0, size), RVA)) << size;
}

}  // namespace
