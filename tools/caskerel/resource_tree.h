// The resource section of a Windows program: a tree of three levels, type, name and language,
// whose leaves are data. caskerel reads it from stubs and installers and writes it afresh for a
// product.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A type or a name: a number, or a string of UTF-16 units (which resource compilers store in
// capitals, and FindResource looks up in capitals).
struct ResourceId {
    std::u16string name;  // empty for a number
    uint16_t number = 0;
    bool operator==(const ResourceId&) const = default;
};

// The order of a directory's entries, in which Windows searches them: names first, by their
// units, then numbers.
bool operator<(const ResourceId& a, const ResourceId& b);

inline ResourceId resource_number(uint16_t number) { return {{}, number}; }
// A name of ASCII letters, such as "CODEPAGE".
ResourceId resource_name(std::string_view ascii);

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language = 0;
    std::string data;
    bool operator==(const Resource&) const = default;
};

// The first resource of `type`, and of `name` when one is given; null when there is none.
const Resource* find_resource(const std::vector<Resource>& resources, const ResourceId& type,
                              const std::optional<ResourceId>& name = std::nullopt);

// More directory entries than this, types, names and languages together, make a tree damaged:
// directories that share their entries would otherwise make the walk's work grow with the cube
// of the section's size. The stub holds a dozen.
constexpr size_t MAX_RESOURCE_ENTRIES = 1024;

// The resources of `section`, a resource section that its program maps at `section_rva`, in the
// tree's order. nullopt when the tree is damaged: a table, name or data that does not lie in
// the section, a leaf where a directory belongs or the other way round, a named language,
// entries out of order or twice, or more than MAX_RESOURCE_ENTRIES.
std::optional<std::vector<Resource>> read_resource_tree(std::string_view section, uint32_t section_rva);

// A resource section holding `resources` (no two alike in type, name and language), to be mapped
// at `section_rva`; the same resources give the same bytes.
std::string write_resource_tree(std::vector<Resource> resources, uint32_t section_rva);
