// The version resource that caskerel build writes, read back by the installer's own walk
// (package/version_info.cpp), and that walk on broken resources: it must find nothing rather
// than read outside them. Windows' own reading is tested under Wine (tests/e2e).
#include <gtest/gtest.h>

#include "package/version_info.h"
#include "tools/caskerel/version_resource.h"

namespace {

ProductVersion version(const std::string& text) {
    std::string problem;
    std::optional<ProductVersion> parsed = parse_product_version(text, problem);
    EXPECT_TRUE(parsed) << text << ": " << problem;
    return parsed.value_or(ProductVersion{});
}

const VersionStrings ORBIT = {"Orbit \xC3\x9C" "berblick \xE8\xAA\xAC\xE6\x98\x8E \xF0\x9D\x84\x9E", "Orbit Software",
                              "Orbit Setup", version("2.1.0-rc1")};

std::string resource_of(const VersionStrings& strings) {
    std::optional<std::string> resource = version_resource(strings);
    EXPECT_TRUE(resource);
    return resource.value_or("");
}

// The string `key` as the installer finds it, in UTF-16; nullopt when it finds none.
std::optional<std::u16string> found(const std::string& resource, const char* key) {
    VersionString string;
    const auto* bytes = reinterpret_cast<const unsigned char*>(resource.data());
    if (!find_version_string(bytes, resource.size(), key, string)) return std::nullopt;
    EXPECT_LE(string.offset + 2 * string.units, resource.size());
    std::u16string text;
    for (size_t i = 0; i < string.units; ++i)
        text += char16_t(bytes[string.offset + 2 * i] | bytes[string.offset + 2 * i + 1] << 8);
    return text;
}

TEST(VersionResource, TheInstallerFindsEveryString) {
    std::string resource = resource_of(ORBIT);
    EXPECT_EQ(found(resource, "ProductName"), u"Orbit Überblick 説明 \U0001D11E");
    EXPECT_EQ(found(resource, "CompanyName"), u"Orbit Software");
    EXPECT_EQ(found(resource, "FileDescription"), u"Orbit Setup");
    EXPECT_EQ(found(resource, "FileVersion"), u"2.1.0-rc1");
    EXPECT_EQ(found(resource, "ProductVersion"), u"2.1.0-rc1");
    EXPECT_EQ(found(resource, "Product"), std::nullopt);  // keys match whole
    EXPECT_EQ(resource.size() % 2, 0u);
}

TEST(VersionResource, LeavesOutWhatIsNotGiven) {
    std::string resource = resource_of({"Orbit", "", "Orbit Setup", std::nullopt});
    EXPECT_EQ(found(resource, "ProductName"), u"Orbit");
    EXPECT_EQ(found(resource, "CompanyName"), std::nullopt);
    EXPECT_EQ(found(resource, "ProductVersion"), std::nullopt);
    EXPECT_EQ(found(resource, "FileVersion"), std::nullopt);
}

// Each node's length is 16 bits: the longest product name that fits still fits whole.
TEST(VersionResource, IsRefusedBeyondSixteenBitsOfLength) {
    size_t longest = 0;
    for (size_t length = 16000; length < 17000; ++length) {
        std::string name(length, 'n');
        if (!version_resource({name, "", name + " Setup", std::nullopt})) break;
        longest = length;
    }
    ASSERT_GT(longest, 16000u);
    ASSERT_LT(longest, 16999u);
    std::string name(longest, 'n');
    std::string resource = resource_of({name, "", name + " Setup", std::nullopt});
    EXPECT_LE(resource.size(), MAX_VERSION_RESOURCE_SIZE);
    EXPECT_GT(resource.size() + 8, MAX_VERSION_RESOURCE_SIZE);  // one more letter adds two units of 2 bytes
    EXPECT_EQ(found(resource, "ProductName"), std::u16string(longest, u'n'));
}

struct VersionText {
    const char* text;
    std::vector<uint16_t> numbers;  // the fixed part's, when the text is a version
    size_t numbers_given = 0;
    const char* problem = nullptr;  // when it is none
};

TEST(ProductVersion, AnyTextWhoseLeadingNumbersTheFixedPartHolds) {
    const VersionText cases[] = {
        {"2", {2, 0, 0, 0}, 1},
        {"2.1", {2, 1, 0, 0}, 2},
        {"1.0.3.17", {1, 0, 3, 17}, 4},
        {"2.0.0-rc1", {2, 0, 0, 0}, 3},
        {"2024.03.1", {2024, 3, 1, 0}, 3},
        {"1.2.3.4.5", {1, 2, 3, 4}, 4},
        {"1.2 beta", {1, 2, 0, 0}, 2},
        {"1.2.", {1, 2, 0, 0}, 2},
        {"1..2", {1, 0, 0, 0}, 1},
        {"65535.0", {65535, 0, 0, 0}, 2},
        {"007.1", {7, 1, 0, 0}, 2},
        {"0000000000000000000001", {1, 0, 0, 0}, 1},
        {"v1.2", {0, 0, 0, 0}, 0},
        {"-1", {0, 0, 0, 0}, 0},
        {"65536", {}, 0, "begins with the number 65536, more than the 65535 that a file version's number holds"},
        {"1.2.99999999999999999999", {}, 0, "begins with the number 99999999999999999999, more than the 65535"},
        {"", {}, 0, "is empty: leave it out for none"},
    };
    for (const VersionText& c : cases) {
        std::string problem;
        std::optional<ProductVersion> version = parse_product_version(c.text, problem);
        if (c.problem) {
            EXPECT_FALSE(version) << c.text;
            EXPECT_TRUE(problem.starts_with(c.problem)) << c.text << ": " << problem;
            continue;
        }
        ASSERT_TRUE(version) << c.text << ": " << problem;
        EXPECT_EQ(version->text, c.text);
        EXPECT_EQ(std::vector<uint16_t>(version->numbers, version->numbers + 4), c.numbers) << c.text;
        EXPECT_EQ(version->numbers_given, c.numbers_given) << c.text;
    }
}

// Every shorter piece of a sound resource, and one whose node lengths are broken, yields
// nothing, and AddressSanitizer sees no read outside the copy.
TEST(VersionWalk, FindsNothingInACutResource) {
    std::string resource = resource_of(ORBIT);
    for (size_t size = 0; size < resource.size(); ++size) {
        std::string cut = resource.substr(0, size);
        EXPECT_EQ(found(cut, "ProductVersion"), std::nullopt) << size;
    }
}

TEST(VersionWalk, FindsNothingThroughABrokenNode) {
    const std::string resource = resource_of(ORBIT);
    auto with_unit = [&](size_t at, uint16_t value) {
        std::string broken = resource;
        broken[at] = char(value & 0xFF);
        broken[at + 1] = char(value >> 8);
        return broken;
    };
    VersionString product;
    ASSERT_TRUE(find_version_string(reinterpret_cast<const unsigned char*>(resource.data()), resource.size(),
                                    "ProductVersion", product));
    // The string's node: its header ends where its key begins, which the value follows.
    size_t node = product.offset - 2 * sizeof "ProductVersion" - VERSION_NODE_HEADER_SIZE;
    ASSERT_EQ(resource[node + VERSION_NODE_HEADER_SIZE], 'P');
    ASSERT_EQ(found(with_unit(node, uint16_t(resource.size() - node)), "ProductVersion"), std::nullopt)
        << "the node reaches past its table";
    EXPECT_EQ(found(with_unit(node, 0), "ProductVersion"), std::nullopt) << "a node of no length";
    EXPECT_EQ(found(with_unit(0, 0xFFFF), "ProductVersion"), std::nullopt) << "the root reaches past the end";
    EXPECT_EQ(found(with_unit(2, 0xFFFF), "ProductVersion"), std::nullopt) << "the fixed part reaches past the root";
    EXPECT_EQ(found(with_unit(VERSION_NODE_HEADER_SIZE, 'X'), "ProductVersion"), std::nullopt) << "another root";
    // A key without its terminator: every unit of the node's key and value made non-zero.
    std::string unterminated = resource;
    for (size_t at = node + VERSION_NODE_HEADER_SIZE; at < product.offset + 2 * product.units + 2; at += 2)
        unterminated[at] = 'x';
    EXPECT_EQ(found(unterminated, "ProductVersion"), std::nullopt);
}

}  // namespace
