// caskerel's new resource section in the built stub and uninstaller, read back by binutils'
// objdump and objcopy and by icoutils' wrestool, which did not write it: the program's code and
// data stay byte for byte, its headers agree with its sections, and programs laid out otherwise
// are refused.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "package/little_endian.h"
#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/pe_checksum.h"
#include "tools/caskerel/program_image.h"

namespace {

// These cross-tools read the rewritten programs independently of caskerel; run hands them to
// run_caskerel as the program to start.
constexpr char OBJDUMP[] = "/usr/bin/x86_64-w64-mingw32-objdump";
constexpr char OBJCOPY[] = "/usr/bin/x86_64-w64-mingw32-objcopy";
// objdump prints addresses with the image base included; subtracting it gives the relative values
// that header fields hold.
constexpr uint64_t IMAGE_BASE = 0x140000000;
// Every section must start at a multiple of these, in memory and in the file.
constexpr uint64_t SECTION_ALIGNMENT = 0x1000, FILE_ALIGNMENT = 0x200;

// A nonzero exit fails the test but still returns the output, so later checks report too.
std::string run(const char* program, const std::vector<std::string>& arguments) {
    CommandResult result = run_caskerel(arguments, {.program = program});
    EXPECT_EQ(result.status, 0) << program << ": " << result.err;
    return result.out;
}

// One row of objdump -h: size, virtual address with the image base included, and offset in the
// file.
struct SectionRow {
    uint64_t size, address, file_position;
};

// objdump -h: "  8 .rsrc  000012a8  0000000140025000  0000000140025000  00008c00  2**2"
std::map<std::string, SectionRow> sections(const std::string& path) {
    std::map<std::string, SectionRow> rows;
    std::istringstream lines(run(OBJDUMP, {"-h", path}));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string index, name, size, address, load, position;
        // Only rows whose second word begins with a dot are sections. The flag lines under each
        // row and the table's heading lines are dropped. The load address is read but unused.
        if (words >> index >> name >> size >> address >> load >> position && name[0] == '.')
            rows[name] = {std::stoull(size, nullptr, 16), std::stoull(address, nullptr, 16),
                          std::stoull(position, nullptr, 16)};
    }
    return rows;
}

// objdump -p: "SizeOfImage\t\t00028000", "Entry 2 0000000000025000 000012a8 Resource Directory [.rsrc]"
std::map<std::string, std::string> headers(const std::string& path) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(run(OBJDUMP, {"-p", path}));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key >> value)) continue;
        // Data directory lines are keyed by their number, e.g. "Entry 2" maps to "0000000000025000
        // 000012a8": address then size, compared as one string.
        if (key == "Entry") {
            std::string address, size;
            words >> address >> size;
            fields["Entry " + value] = address + " " + size;
        } else {
            // emplace keeps the first value seen, so a later line that starts with the same word
            // does not replace it.
            fields.emplace(key, value);
        }
    }
    return fields;
}

std::string relocations(const std::string& path, const std::string& out) {
    // objcopy writes only .reloc's raw bytes to out, so comparing two outputs compares the two
    // files' base relocations.
    run(OBJCOPY, {"-O", "binary", "-j", ".reloc", path, out});
    return read_file(out);
}

// Rounds up to a multiple: aligned(0x12a8, 0x1000) is 0x2000, while an already aligned value stays
// as it is.
uint64_t aligned(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The program to rewrite is a function called when the test runs, and added_bytes is the size of
// the resource it gains.
struct Rewrite {
    const char* name;
    std::function<std::string()> program;
    size_t added_bytes;
};

void PrintTo(const Rewrite& rewrite, std::ostream* out) { *out << rewrite.name; }

class RewriteTest : public testing::TestWithParam<Rewrite> {
protected:
    TempDir dir;
};

TEST_P(RewriteTest, KeepsEverythingButTheResources) {
    const std::string original = GetParam().program();
    ProgramImage image(original, read_file(original));
    std::vector<Resource> resources = image.resources();
    std::string added = incompressible_bytes(GetParam().added_bytes);
    resources.push_back({resource_number(10), resource_name("TEST"), 1033, added});
    // The program's existing resources are kept and one of type 10, named TEST, is added; wrestool
    // is later asked for exactly that type and name.
    image.replace_resources(resources);
    std::string bytes = image.take_bytes();
    // The checksum is resealed after the bytes change, at the position the image reports.
    seal_checksum(bytes, image.checksum_position());
    std::string rewritten = dir / "rewritten.exe";
    write_file(rewritten, bytes);

    std::string code = code_and_data(original);
    ASSERT_FALSE(code.empty());
    // EXPECT_TRUE on == prints only the short message on failure, not both whole files.
    EXPECT_TRUE(code_and_data(rewritten) == code) << "code or data changed";
    EXPECT_TRUE(relocations(rewritten, dir / "a") == relocations(original, dir / "b")) << "relocations changed";

    std::map<std::string, SectionRow> before = sections(original), after = sections(rewritten);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, row] : after) {
        EXPECT_EQ(row.address % SECTION_ALIGNMENT, 0u) << name;
        EXPECT_EQ(row.file_position % FILE_ALIGNMENT, 0u) << name;
        // Only .rsrc and .reloc may move: the resources grow in place and the relocations are
        // pushed behind them.
        if (name != ".rsrc" && name != ".reloc") {
            EXPECT_EQ(row.address, before[name].address) << name;
        }
    }
    const SectionRow &resource = after[".rsrc"], &relocation = after[".reloc"];
    EXPECT_EQ(resource.address, before[".rsrc"].address);
    EXPECT_EQ(resource.file_position, before[".rsrc"].file_position);
    // At least the added bytes more, since directory entries and alignment may add further bytes.
    EXPECT_GE(resource.size, before[".rsrc"].size + added.size());
    // For example, .rsrc at file position 0x8c00 grown to 0x3000 bytes puts .reloc at 0xbc00. In
    // memory it starts at the next 0x1000 boundary after the resources.
    EXPECT_EQ(relocation.address, aligned(resource.address + resource.size, SECTION_ALIGNMENT));
    EXPECT_EQ(relocation.file_position, aligned(resource.file_position + resource.size, FILE_ALIGNMENT));
    // The file ends where .reloc ends, rounded to 0x200, so nothing may follow it.
    EXPECT_EQ(bytes.size(), aligned(relocation.file_position + relocation.size, FILE_ALIGNMENT));

    std::map<std::string, std::string> fields = headers(rewritten);
    char expected[64];
    // SizeOfImage must be .reloc's end in memory rounded to the section alignment, relative to the
    // image base, in objdump's eight hex digits.
    snprintf(expected, sizeof expected, "%08llx", (unsigned long long)(aligned(relocation.address + relocation.size,
                                                                               SECTION_ALIGNMENT) - IMAGE_BASE));
    EXPECT_EQ(fields["SizeOfImage"], expected);
    // Entry 2 (resources) must give the grown .rsrc's address and size.
    snprintf(expected, sizeof expected, "%016llx %08llx", (unsigned long long)(resource.address - IMAGE_BASE),
             (unsigned long long)resource.size);
    EXPECT_EQ(fields["Entry 2"], expected);
    snprintf(expected, sizeof expected, "%016llx", (unsigned long long)(relocation.address - IMAGE_BASE));
    // Entry 5 (base relocations) must move with .reloc; its size, after the 16 address digits and
    // a space, must be unchanged.
    EXPECT_EQ(fields["Entry 5"].substr(0, 16), expected);
    EXPECT_EQ(fields["Entry 5"].substr(17), headers(original)["Entry 5"].substr(17));

    // The resource that was added, as wrestool finds it.
    EXPECT_TRUE(run(WRESTOOL, {"-x", "--raw", "--type=10", "--name=TEST", rewritten}) == added)
        << "wrestool does not find the resource added";
}

// Two growths of the stub and one of the uninstaller, all rewritten and read back the same way.
INSTANTIATE_TEST_SUITE_P(
    Programs, RewriteTest,
    testing::Values(Rewrite{"StubWithAFewBytesMore", stub_path, 100}, Rewrite{"StubGrownByFarMore", stub_path, 200000},
                    Rewrite{"Uninstaller", uninstaller_path, 5000}),
    [](const testing::TestParamInfo<Rewrite>& info) { return std::string(info.param.name); });

// The linker wrote the uninstaller's checksum, and nothing changed the file after it.
TEST(PeChecksum, AgreesWithTheLinker) {
    // The uninstaller is read as built; image gives where its checksum field lies.
    std::string uninstaller = read_file(uninstaller_path());
    ProgramImage image(uninstaller_path(), uninstaller);
    PeChecksum checksum(image.checksum_position());
    checksum.add(uninstaller.data(), 1);  // in pieces of odd length, as a file is read
    checksum.add(uninstaller.data() + 1, uninstaller.size() - 1);
    char expected[16];
    // Formatted as objdump prints CheckSum, eight lowercase hex digits.
    snprintf(expected, sizeof expected, "%08x", checksum.value());
    EXPECT_EQ(headers(uninstaller_path())["CheckSum"], expected);
}

// Changes to the built stub that leave no safe way to rewrite its resources, at the places its
// PE header gives.
struct Layout {
    // change edits the built stub, given the file offset of its data directories; problem is the
    // expected text after the refusal's fixed prefix.
    const char* name;
    std::function<void(std::string&, uint32_t directories)> change;
    const char* problem;
};

// Both read and write 32 bits little-endian at byte offset at.
void put_u32(std::string& bytes, size_t at, uint32_t value) {
    store_little_endian(value, reinterpret_cast<unsigned char*>(bytes.data()) + at, 4);
}
uint32_t get_u32(const std::string& bytes, size_t at) {
    return load_little_endian(reinterpret_cast<const unsigned char*>(bytes.data()) + at, 4);
}

// Each data directory entry is 8 bytes, address then size, so d + n * 8 is entry n's address and +
// 4 its size. Signed gives entry 4 a size. WithoutResources zeroes entry 2.
// DebugDataBehindTheResources points entry 6 16 bytes into the resources.
// OtherSectionBehindTheResources moves entry 5 up a page.
const Layout LAYOUTS[] = {
    {"Signed", [](std::string& s, uint32_t d) { put_u32(s, d + 4 * 8 + 4, 1024); },
     "it is signed, and its signature would no longer match; sign the installer after building it"},
    {"WithoutResources", [](std::string& s, uint32_t d) { put_u32(s, d + 2 * 8, 0), put_u32(s, d + 2 * 8 + 4, 0); },
     "it has no resource section"},
    {"BytesAfterTheEnd", [](std::string& s, uint32_t) { s += std::string(512, '\0'); },
     "its base relocations do not follow its resources to the end of the file"},
    {"DebugDataBehindTheResources",
     [](std::string& s, uint32_t d) { put_u32(s, d + 6 * 8, get_u32(s, d + 2 * 8) + 16), put_u32(s, d + 6 * 8 + 4, 28); },
     "data directory 6 lies behind its resources"},
    {"OtherSectionBehindTheResources",
     [](std::string& s, uint32_t d) { put_u32(s, d + 5 * 8, get_u32(s, d + 5 * 8) + 0x1000); },
     "a section other than its base relocations follows its resources"},
};

// Rewriting with the image's own resources unchanged must still throw CommandError. Reaching the
// next line means the program was not refused.
void expect_refused(const std::string& stub, const std::string& problem) {
    ProgramImage image("stub.exe", stub);
    try {
        image.replace_resources(image.resources());
        ADD_FAILURE() << "rewritten";
    } catch (const CommandError& error) {
        // Only the first problem is compared, and it must carry the whole expected text.
        EXPECT_EQ(error.problems()[0].what, "caskerel cannot give it the product's resources: " + problem);
    }
}

// 0x3C holds the PE header's offset. The 4-byte signature and the 20-byte file header make 24, and
// a PE32+ optional header has its data directories 112 bytes in.
uint32_t data_directories(const std::string& stub) { return get_u32(stub, 0x3C) + 24 + 112; }  // PE32+

class LayoutTest : public testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, IsRefused) {
    std::string stub = read_file(stub_path());
    GetParam().change(stub, data_directories(stub));
    expect_refused(stub, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Stubs, LayoutTest, testing::ValuesIn(LAYOUTS),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// The first block of base relocations moved onto the resources' first page.
TEST(ProgramImage, RefusesRelocationsOfTheResources) {
    std::string stub = read_file(stub_path());
    // The first relocation block's first four bytes are its page address; they are set to the
    // resources' address from entry 2.
    put_u32(stub, sections(stub_path())[".reloc"].file_position, get_u32(stub, data_directories(stub) + 2 * 8));
    expect_refused(stub, "its base relocations patch its resources or what follows them");
}

TEST(ProgramImage, RefusesWhatIsNoWindowsProgram) {
    std::string stub = read_file(stub_path());
    // Sizes from nothing up to all but the last byte; the constructor must refuse each.
    for (size_t size : {size_t(0), size_t(2), size_t(0x40), size_t(0x200), stub.size() - 1}) {
        EXPECT_THROW(ProgramImage("stub.exe", stub.substr(0, size)), CommandError) << size;
    }
}

}  // namespace
