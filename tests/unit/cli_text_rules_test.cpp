// The conversions and name rules of caskerel build, called directly.
#include <gtest/gtest.h>

#include "tools/caskerel/code_page.h"
#include "tools/caskerel/windows_names.h"

namespace {

struct NameCase {
    std::string name;
    bool usable;
};

class WindowsNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(WindowsNameTest, FollowsTheWindowsRules) {
    EXPECT_EQ(!windows_name_problem(GetParam().name).has_value(), GetParam().usable) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsNameTest,
    testing::Values(NameCase{"readme.txt", true}, NameCase{".hidden", true}, NameCase{"a b", true},
                    NameCase{"caf\xC3\xA9", true}, NameCase{"CONSOLE", true}, NameCase{"COM", true},
                    NameCase{"COM10", true}, NameCase{"LPT0", false}, NameCase{"con-x.txt", true},
                    NameCase{"a<b", false}, NameCase{"a>b", false}, NameCase{"a:b", false}, NameCase{"a\"b", false},
                    NameCase{"a\\b", false}, NameCase{"a|b", false}, NameCase{"a?b", false}, NameCase{"a*b", false},
                    NameCase{"a\x1F", false}, NameCase{"a\x7F", false}, NameCase{"name.", false},
                    NameCase{"name ", false}, NameCase{"CON", false}, NameCase{"con", false},
                    NameCase{"Prn.txt", false}, NameCase{"nul.tar.gz", false}, NameCase{"aux", false},
                    NameCase{"COM1", false}, NameCase{"lpt9.log", false}, NameCase{"CONIN$", false},
                    NameCase{"...", false}, NameCase{" ", false}));

TEST(WindowsCaseKey, NamesEqualWithoutCaseHaveOneKey) {
    EXPECT_EQ(windows_case_key("README.txt"), windows_case_key("readme.TXT"));
    EXPECT_EQ(windows_case_key("caf\xC3\xA9"), windows_case_key("CAF\xC3\x89"));  // é, É
    EXPECT_EQ(windows_case_key("\xC3\xBF"), windows_case_key("\xC5\xB8"));        // ÿ, Ÿ
    EXPECT_NE(windows_case_key("a"), windows_case_key("b"));
    EXPECT_NE(windows_case_key("\xC3\x9F"), windows_case_key("ss"));  // ß is not SS in a name
}

TEST(CodePageText, EncodesAndDecodesTheUpperHalf) {
    CodePage western = *CodePage::open(1252);
    EXPECT_EQ(western.encode("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(western.encode(""), "");
    EXPECT_EQ(western.decode("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");

    // Every byte of the upper half that the code page defines comes back as itself; five
    // (0x81, 0x8D, 0x8F, 0x90, 0x9D) it leaves undefined.
    int defined = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        std::string text(1, char(byte));
        std::string utf8 = western.decode(text);
        if (utf8 == text) continue;
        ++defined;
        EXPECT_EQ(western.encode(utf8), text) << byte;
    }
    EXPECT_EQ(defined, 123);
}

TEST(CodePageText, RefusesWhatTheCodePageLacks) {
    CodePage western = *CodePage::open(1252);
    EXPECT_FALSE(western.encode("\xE8\xBB\x8C"));  // a CJK character
    EXPECT_FALSE(western.encode("\xFF"));          // not UTF-8 at all
    EXPECT_EQ(western.decode("\x81"), "\x81");     // undefined in 1252: kept as it is
}

TEST(CodePageText, MultiByteCodePages) {
    CodePage japanese = *CodePage::open(932);
    EXPECT_EQ(japanese.encode("\xE8\xA1\xA8"), "\x95\x5C");  // its second byte is a backslash
    EXPECT_EQ(japanese.decode("\x95\x5C"), "\xE8\xA1\xA8");
    EXPECT_FALSE(CodePage::open(4711));
}

}  // namespace
