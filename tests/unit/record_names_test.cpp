// The one rule for names in a package: a name is taken only if Windows would resolve it to an
// entry of exactly that name in the current directory.
#include <gtest/gtest.h>

#include <string>

#include "package/record_names.h"

namespace {

struct NameCase {
    std::string name;
    bool plain;
};

class RecordNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(RecordNameTest, IsPlainOnlyWhenWindowsResolvesItToItself) {
    EXPECT_EQ(is_plain_record_name(GetParam().name.c_str()), GetParam().plain) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, RecordNameTest,
    testing::Values(
        // Ordinary names, and names that only look like devices or dots.
        NameCase{"readme.txt", true}, NameCase{".hidden", true}, NameCase{"a b", true}, NameCase{" lead", true},
        NameCase{"..a", true}, NameCase{"a..b", true}, NameCase{"CONSOLE", true}, NameCase{"COM", true},
        NameCase{"COM10", true}, NameCase{"con-x.txt", true}, NameCase{"CONIN", true}, NameCase{"NULL.txt", true},
        NameCase{"caf\xE9", true},
        // Names that are no single entry, or that lead elsewhere.
        NameCase{"", false}, NameCase{".", false}, NameCase{"..", false}, NameCase{"..\\x", false},
        NameCase{"a/b", false}, NameCase{"C:x", false}, NameCase{"tab\tname", false}, NameCase{"\x7F", false},
        // Windows drops trailing dots and spaces: these fold onto another name, "." or "..".
        NameCase{"...", false}, NameCase{".. ", false}, NameCase{". .", false}, NameCase{" ", false},
        NameCase{"name.", false}, NameCase{"name ", false}, NameCase{"name. .", false},
        // Devices, in any case, with an extension, with spaces before it.
        NameCase{"NUL", false}, NameCase{"nul", false}, NameCase{"Con.txt", false}, NameCase{"aux.tar.gz", false},
        NameCase{"PRN", false}, NameCase{"COM0", false}, NameCase{"com9.log", false}, NameCase{"LPT1", false},
        NameCase{"lpt0", false}, NameCase{"COM\xB9", false}, NameCase{"LPT\xB3.x", false}, NameCase{"CONIN$", false},
        NameCase{"conout$.txt", false}, NameCase{"NUL .txt", false}, NameCase{" aux", false}));

class EntryNameTest : public testing::TestWithParam<NameCase> {};

// Names in link paths are taken as Windows takes them: trailing dots and spaces dropped, and
// what is left must still be a plain name.
TEST_P(EntryNameTest, NamesAnEntryWhenPlainOnceTrimmed) {
    EXPECT_EQ(names_an_entry(GetParam().name.c_str()), GetParam().plain) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryNameTest,
    testing::Values(NameCase{"Acme Inc.", true}, NameCase{"Orbit.lnk.", true}, NameCase{"name. .", true},
                    NameCase{"readme.txt", true}, NameCase{"..a", true},
                    // Nothing left, or something that is no file of that name.
                    NameCase{"", false}, NameCase{".", false}, NameCase{"..", false}, NameCase{"...", false},
                    NameCase{". .", false}, NameCase{"CON.", false}, NameCase{"nul .txt", false},
                    NameCase{"a/b.", false}, NameCase{"C:.", false}));

}  // namespace
