/*
 * Parses a PE image's headers and section table with bounds checks, reads its resource tree, and
 * rebuilds the file with a new resource section. The constructor records where the optional
 * header, the data directories and each section lie. resources() maps the resource directory's RVA
 * through the section table. replace_resources checks that only the base relocations follow the
 * resources, writes the new tree at the same RVA, moves the relocations behind it and updates
 * sizes and directories. It zeroes the checksum for the caller.
 */
#include "tools/caskerel/program_image.h"

#include <algorithm>
#include <cstdint>

#include "package/little_endian.h"
#include "package/pe_format.h"
#include "tools/caskerel/command_error.h"

namespace {

// A base relocation block: the page it patches (an address), its length with this header,
// then two-byte entries of a kind (the top four bits) and an offset in the page.
constexpr uint32_t RELOCATION_BLOCK_HEADER_SIZE = 8;
// Kind-0 entries are padding and patch no address, so check_relocations skips them.
constexpr uint32_t RELOCATION_PADDING = 0;  // an entry that patches nothing
// The widest patch, a 64-bit address.
constexpr uint32_t RELOCATION_WIDTH = 8;

// The PE format's largest file alignment.
constexpr uint32_t MAX_FILE_ALIGNMENT = 0x10000;

// Rounds up: aligned(0x1234, 0x200) is 0x1400, while a multiple such as 0x1400 stays as it is.
uint64_t aligned(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Zero is excluded; value & (value - 1) clears the lowest set bit, leaving zero only for a single
// bit.
bool is_power_of_two(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

ProgramImage::ProgramImage(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
    // Compares size with the room left after `at`, rather than at + size with the length, so
    // neither side can overflow.
    auto fits = [&](uint64_t at, uint64_t size) { return at <= bytes_.size() && size <= bytes_.size() - at; };
    if (!fits(0, PE_HEADER_POINTER + 4) || bytes_.compare(0, 2, "MZ") != 0) fail("not a Windows program");
    uint32_t pe_header = u32(PE_HEADER_POINTER);
    if (!fits(pe_header, PE_SIGNATURE_SIZE + COFF_HEADER_SIZE) ||
        bytes_.compare(pe_header, PE_SIGNATURE_SIZE, std::string("PE\0\0", 4)) != 0)
        fail("not a Windows program: no PE header");
    uint32_t coff = pe_header + PE_SIGNATURE_SIZE;
    uint32_t section_count = u16(coff + COFF_SECTION_COUNT);
    uint32_t optional_size = u16(coff + COFF_OPTIONAL_HEADER_SIZE);
    optional_header_ = coff + COFF_HEADER_SIZE;
    if (section_count > MAX_SECTIONS || !fits(optional_header_, optional_size))
        fail("its headers are damaged");
    // The first two bytes of the optional header tell PE32 from PE32+, which place the data
    // directories at different offsets. A header too short to hold them counts as unknown.
    uint32_t magic = optional_size >= 2 ? u16(optional_header_) : 0;
    uint32_t directories = magic == PE32_MAGIC ? PE32_DATA_DIRECTORIES : magic == PE32_PLUS_MAGIC ? PE32_PLUS_DATA_DIRECTORIES : 0;
    if (directories == 0 || optional_size < directories) fail("its optional header is of no known kind");
    directories_ = optional_header_ + directories;
    // The number of data directories is held in the four bytes just before them.
    directory_count_ = u32(directories_ - 4);
    section_alignment_ = u32(optional_header_ + OPTIONAL_SECTION_ALIGNMENT);
    file_alignment_ = u32(optional_header_ + OPTIONAL_FILE_ALIGNMENT);
    // The declared count must fit in the optional header after the directories begin. Both
    // alignments must be powers of two, with the file alignment at most 0x10000 and no larger than
    // the section alignment, since aligned() rounds by them.
    if (directory_count_ > (optional_size - directories) / DATA_DIRECTORY_SIZE || !is_power_of_two(file_alignment_) ||
        file_alignment_ > MAX_FILE_ALIGNMENT || !is_power_of_two(section_alignment_) ||
        section_alignment_ < file_alignment_)
        fail("its optional header is damaged");

    uint32_t table = optional_header_ + optional_size;
    // Computed in 64 bits so that count times header size cannot overflow.
    if (!fits(table, uint64_t(section_count) * SECTION_HEADER_SIZE)) fail("its section table is cut short");
    for (uint32_t i = 0; i < section_count; ++i) {
        size_t header = table + i * SECTION_HEADER_SIZE;
        Section section{header, u32(header + SECTION_VIRTUAL_SIZE), u32(header + SECTION_RVA),
                        u32(header + SECTION_RAW_SIZE), u32(header + SECTION_RAW_POSITION),
                        u32(header + SECTION_CHARACTERISTICS)};
        // A section with no file bytes may carry any raw position; only sections with raw data
        // must lie within the file.
        if (section.raw_size > 0 && !fits(section.raw_position, section.raw_size))
            fail("section " + std::to_string(i + 1) + " lies beyond the end of the file");
        sections_.push_back(section);
    }
}

void ProgramImage::fail(const std::string& what) const { throw CommandError(EXIT_BAD_DATA, path_, what); }

void ProgramImage::refuse(const std::string& why) const {
    fail("caskerel cannot give it the product's resources: " + why);
}

// u16 and u32 read without bounds checks, so `at` plus the width must lie within bytes_.
uint32_t ProgramImage::u16(size_t at) const {
    return load_little_endian(reinterpret_cast<const unsigned char*>(bytes_.data()) + at, 2);
}

uint32_t ProgramImage::u32(size_t at) const {
    return load_little_endian(reinterpret_cast<const unsigned char*>(bytes_.data()) + at, 4);
}

void ProgramImage::store_u32(size_t at, uint32_t value) {
    store_little_endian(value, reinterpret_cast<unsigned char*>(bytes_.data()) + at, 4);
}

uint32_t ProgramImage::checksum_position() const { return optional_header_ + OPTIONAL_CHECKSUM; }

ProgramImage::Directory ProgramImage::directory(size_t index) const {
    // A directory past the count the header declares reads as absent, {0, 0}.
    if (index >= directory_count_) return {0, 0};
    size_t at = directories_ + index * DATA_DIRECTORY_SIZE;
    return {u32(at), u32(at + 4)};
}

void ProgramImage::set_directory(size_t index, Directory directory) {
    size_t at = directories_ + index * DATA_DIRECTORY_SIZE;
    store_u32(at, directory.rva);
    store_u32(at + 4, directory.size);
}

void ProgramImage::store_section(const Section& section) {
    store_u32(section.header + SECTION_VIRTUAL_SIZE, section.virtual_size);
    store_u32(section.header + SECTION_RVA, section.rva);
    store_u32(section.header + SECTION_RAW_SIZE, section.raw_size);
    store_u32(section.header + SECTION_RAW_POSITION, section.raw_position);
}

const ProgramImage::Section* ProgramImage::section_at(uint32_t rva) const {
    for (const Section& section : sections_)
        if (rva >= section.rva && rva - section.rva < std::max(section.virtual_size, section.raw_size)) return &section;
    return nullptr;
}

std::vector<Resource> ProgramImage::resources() const {
    Directory tree = directory(RESOURCE_DIRECTORY);
    if (tree.size == 0) return {};
    const Section* section = section_at(tree.rva);
    // What the loader maps of the section from the file; the rest is zeros.
    uint32_t mapped = section ? std::min(section->raw_size, section->virtual_size) : 0;
    // Only the tree's start must lie in the mapped part; the view is cut off at the mapped end.
    if (!section || tree.rva - section->rva >= mapped) fail("its resources lie outside its sections");
    // For example, a section at RVA 0x5000 with raw position 0x3000 and a tree at 0x5100 gives a
    // view starting at file offset 0x3100.
    std::string_view view(bytes_.data() + section->raw_position + (tree.rva - section->rva),
                          mapped - (tree.rva - section->rva));
    // Resource data entries hold RVAs, so the reader is given the RVA at which its view starts.
    std::optional<std::vector<Resource>> resources = read_resource_tree(view, tree.rva);
    if (!resources) fail("its resource section is damaged");
    return std::move(*resources);
}

// Walks the base relocation blocks and refuses any entry whose widest patch could reach `limit`,
// the resources' RVA, because those bytes change. For example, page 0x4000 with offset 0xFF8
// patches up to 0x5000, which a limit of 0x5000 allows.
void ProgramImage::check_relocations(const Section& relocations, uint32_t limit) const {
    Directory directory = this->directory(BASE_RELOCATION_DIRECTORY);
    uint32_t mapped = std::min(relocations.raw_size, relocations.virtual_size);
    // The section after the resources must be the one the relocation directory names, starting at
    // that section's first byte.
    if (directory.size == 0 || directory.rva != relocations.rva)
        refuse("a section other than its base relocations follows its resources");
    if (directory.size > mapped) refuse("its base relocations are damaged");
    // Blocks are read from the section's file bytes up to the directory's size; a remainder
    // shorter than a block header ends the walk.
    size_t at = relocations.raw_position, end = at + directory.size;
    while (end - at >= RELOCATION_BLOCK_HEADER_SIZE) {
        uint32_t page = u32(at), length = u32(at + 4);
        // A length under 8 would never advance; a length past the end would read outside the
        // directory.
        if (length < RELOCATION_BLOCK_HEADER_SIZE || length > end - at) refuse("its base relocations are damaged");
        for (size_t entry = at + RELOCATION_BLOCK_HEADER_SIZE; entry + 2 <= at + length; entry += 2) {
            uint32_t value = u16(entry);
            if (value >> 12 != RELOCATION_PADDING && uint64_t(page) + (value & 0xFFF) + RELOCATION_WIDTH > limit)
                refuse("its base relocations patch its resources or what follows them");
        }
        at += length;
    }
}

void ProgramImage::replace_resources(const std::vector<Resource>& resources) {
    // Checked before any other condition, so a signed program is refused whatever its layout.
    if (directory(CERTIFICATE_TABLE_DIRECTORY).size != 0)
        refuse("it is signed, and its signature would no longer match; sign the installer after building it");
    Directory tree = directory(RESOURCE_DIRECTORY);
    // The resource section must begin exactly at the directory's RVA, because the new tree is
    // written from the section's first byte.
    auto found = std::find_if(sections_.begin(), sections_.end(), [&](const Section& s) { return s.rva == tree.rva; });
    if (tree.size == 0 || found == sections_.end()) refuse("it has no resource section");
    Section& section = *found;

    // Everything but the base relocations must lie before the resources, in memory and in the
    // file, for its addresses to stay as the code has them.
    Section* relocations = nullptr;
    // At most one section may lie at a higher RVA than the resources, and it is taken as the
    // relocations. Every other section must end before the resources, both in memory and in the
    // file.
    for (Section& other : sections_) {
        if (&other == &section) continue;
        if (other.rva > section.rva) {
            if (relocations) refuse("more than one section follows its resources");
            relocations = &other;
        } else if (uint64_t(other.rva) + other.virtual_size > section.rva ||
                   (other.raw_size > 0 && uint64_t(other.raw_position) + other.raw_size > section.raw_position)) {
            refuse("a section overlaps its resources");
        }
    }
    // Every other directory must lie wholly before the resources, since everything from there on
    // moves. The certificate table is already known to be empty.
    for (uint32_t i = 0; i < directory_count_; ++i) {
        Directory other = directory(i);
        if (i != RESOURCE_DIRECTORY && i != BASE_RELOCATION_DIRECTORY && i != CERTIFICATE_TABLE_DIRECTORY &&
            other.size > 0 && uint64_t(other.rva) + other.size > section.rva)
            refuse("data directory " + std::to_string(i) + " lies behind its resources");
    }
    // The linker leaves the resources' raw size as it found it, the next section at the next
    // file alignment.
    uint64_t section_end = aligned(uint64_t(section.raw_position) + section.raw_size, file_alignment_);
    // Relocations must start at the next file-aligned position after the resources and end the
    // file. For example, resources at 0x3000 with raw size 0x1100 and file alignment 0x200 put
    // them at 0x4200. Without relocations, the resources must end the file themselves.
    if (relocations) {
        check_relocations(*relocations, section.rva);
        if (relocations->raw_position != section_end || uint64_t(section_end) + relocations->raw_size != bytes_.size())
            refuse("its base relocations do not follow its resources to the end of the file");
    } else if (uint64_t(section.raw_position) + section.raw_size != bytes_.size()) {
        refuse("bytes follow its resource section");
    }

    // The tree is built for the section's own RVA, so its internal addresses are right where it
    // lands.
    std::string tree_bytes = write_resource_tree(resources, section.rva);
    // For example, a 0x1234-byte tree at RVA 0x5000 with alignments of 0x200 and 0x1000 takes
    // 0x1400 file bytes, and the relocations move to RVA 0x7000.
    uint64_t raw_size = aligned(tree_bytes.size(), file_alignment_);
    uint64_t relocations_rva = aligned(section.rva + tree_bytes.size(), section_alignment_);
    // The sums are in 64 bits, so sizes that the 32-bit header fields cannot hold are caught here
    // rather than wrapping.
    if (section.raw_position + raw_size + (relocations ? relocations->raw_size : 0) > UINT32_MAX ||
        relocations_rva + (relocations ? relocations->virtual_size : 0) > UINT32_MAX)
        refuse("its resources would not fit in the program");
    // Rebuilds the file as the bytes before the resources, then the tree padded with zeros to its
    // raw size, then the relocations' bytes. The checks above leave nothing else to carry over.
    std::string rewritten = bytes_.substr(0, section.raw_position) + tree_bytes;
    rewritten.resize(section.raw_position + raw_size, '\0');
    if (relocations) rewritten += bytes_.substr(relocations->raw_position, relocations->raw_size);

    // Changes by the new raw size minus the old one rounded up, only for a section marked
    // initialized data. For example, 0x1400 against 0x1200 adds 0x200; a smaller section wraps in
    // 32 bits and so subtracts.
    uint32_t initialized = u32(optional_header_ + OPTIONAL_SIZE_OF_INITIALIZED_DATA);
    if (section.characteristics & SECTION_INITIALIZED_DATA)
        initialized += uint32_t(raw_size - aligned(section.raw_size, file_alignment_));
    // The virtual size is the tree's exact length; only the raw size is padded.
    section.virtual_size = uint32_t(tree_bytes.size());
    section.raw_size = uint32_t(raw_size);
    const Section* last = &section;
    if (relocations) {
        relocations->rva = uint32_t(relocations_rva);
        // Matches where the rebuilt file appends the relocations: right after the padded tree.
        relocations->raw_position = section.raw_position + section.raw_size;
        last = relocations;
    }
    // Replaced before the stores below, which write into the new buffer. Header positions are
    // unchanged because the bytes before the resources are copied as they are.
    bytes_ = std::move(rewritten);
    store_section(section);
    set_directory(RESOURCE_DIRECTORY, {section.rva, section.virtual_size});
    if (relocations) {
        store_section(*relocations);
        // The relocation directory keeps its size; only its RVA moves.
        set_directory(BASE_RELOCATION_DIRECTORY, {relocations->rva, directory(BASE_RELOCATION_DIRECTORY).size});
    }
    store_u32(optional_header_ + OPTIONAL_SIZE_OF_INITIALIZED_DATA, initialized);
    // SizeOfImage is the memory end of the last section, rounded up to the section alignment: the
    // relocations when there are any, otherwise the resources.
    store_u32(optional_header_ + OPTIONAL_SIZE_OF_IMAGE,
              uint32_t(aligned(uint64_t(last->rva) + last->virtual_size, section_alignment_)));
    // Zeroed rather than left at a value that no longer matches the bytes.
    store_u32(checksum_position(), 0);
}
