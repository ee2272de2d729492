// A Windows program's file (a PE image) as caskerel build rewrites it: its headers and section
// table read as hostile bytes, its resources read, and its resource section replaced by one of
// any size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/caskerel/resource_tree.h"

class ProgramImage {
public:
    // Throws a CommandError naming `path` unless `bytes` are a PE image whose headers, section
    // table and sections lie in the file.
    ProgramImage(std::string path, std::string bytes);

    // Its resources, none when it has no resource section. Throws a CommandError when they are
    // damaged.
    std::vector<Resource> resources() const;

    // Gives the program a resource section holding `resources` instead of its own, at the same
    // address: the loader and the code find everything else where it was. What lies behind the
    // section must move, so it may only be the base relocations, which nothing but their
    // directory entry refers to and which never patch the resources; the link puts the resource
    // section last but for them. Sizes, alignment and the data directories follow; the checksum
    // is left to the caller, who knows the file's end. Throws a CommandError when the program
    // is not laid out so, or carries a signature that this would break.
    void replace_resources(const std::vector<Resource>& resources);

    const std::string& path() const { return path_; }
    const std::string& bytes() const { return bytes_; }
    std::string take_bytes() { return std::move(bytes_); }
    // Where the optional header's checksum lies in the file.
    uint32_t checksum_position() const;

private:
    struct Section {
        size_t header;  // where its entry in the section table lies
        uint32_t virtual_size, rva, raw_size, raw_position, characteristics;
    };
    struct Directory {
        uint32_t rva, size;
    };

    [[noreturn]] void fail(const std::string& what) const;
    [[noreturn]] void refuse(const std::string& why) const;
    uint32_t u16(size_t at) const;
    uint32_t u32(size_t at) const;
    void store_u32(size_t at, uint32_t value);
    Directory directory(size_t index) const;
    void set_directory(size_t index, Directory directory);
    void store_section(const Section& section);
    // The section that `rva` falls in; null for none.
    const Section* section_at(uint32_t rva) const;
    void check_relocations(const Section& relocations, uint32_t limit) const;

    std::string path_;
    std::string bytes_;
    uint32_t optional_header_ = 0;
    uint32_t directories_ = 0;  // where the data directories begin
    uint32_t directory_count_ = 0;
    uint32_t section_alignment_ = 0, file_alignment_ = 0;
    std::vector<Section> sections_;
};
