/*
 * Parses and builds the three-level resource directory of a Windows program. TreeReader walks
 * recursively from the root table at offset 0. It carries one Resource whose type and name each
 * level fills in, checks bounds, entry order and the directory bit at every step, and copies the
 * Resource out at each data entry. write_resource_tree sorts and groups the resources by type and
 * name. It then computes every offset (tables level by level, then name strings, data entries and
 * data) before filling a zeroed buffer of the final size.
 */
#include "tools/caskerel/resource_tree.h"

#include <algorithm>
#include <tuple>

#include "package/little_endian.h"

namespace {

// A directory table: characteristics, time stamp, major and minor version, the count of named
// entries, the count of numbered ones; then its entries, each a name or number and the offset
// of a directory (high bit set) or of a data entry.
constexpr size_t DIRECTORY_HEADER_SIZE = 16;
constexpr size_t DIRECTORY_ENTRY_SIZE = 8;
// A data entry: the data's address in the image, its size, a code page and a reserved word.
constexpr size_t DATA_ENTRY_SIZE = 16;
// The high bit of an entry's name marks a string, of its offset a directory.
constexpr uint32_t HIGH_BIT = 0x80000000;
// As resource compilers align them: data entries on 4 bytes, data on 8.
constexpr size_t DATA_ENTRY_ALIGNMENT = 4;
constexpr size_t DATA_ALIGNMENT = 8;

enum Level { TYPE_LEVEL, NAME_LEVEL, LANGUAGE_LEVEL };

// Rounds up: aligned(13, 4) is 16, and aligned(16, 4) stays 16.
size_t aligned(size_t offset, size_t alignment) { return (offset + alignment - 1) / alignment * alignment; }

// Any check that fails makes the whole walk fail; `resources` collects the leaves in walk order.
class TreeReader {
public:
    TreeReader(std::string_view section, uint32_t section_rva) : section_(section), section_rva_(section_rva) {}

    bool read_directory(size_t at, Level level, Resource& path) {
        if (!fits(at, DIRECTORY_HEADER_SIZE)) return false;
        size_t named = u16(at + 12), count = named + u16(at + 14);
        // Counted on every visit, so a table reached through several entries counts each time; the
        // limit applies to the total over the whole walk.
        entries_ += count;
        if (entries_ > MAX_RESOURCE_ENTRIES || !fits(at + DIRECTORY_HEADER_SIZE, count * DIRECTORY_ENTRY_SIZE))
            return false;
        ResourceId previous;
        for (size_t i = 0; i < count; ++i) {
            size_t entry = at + DIRECTORY_HEADER_SIZE + i * DIRECTORY_ENTRY_SIZE;
            ResourceId id;
            // The first `named` entries must have string ids and the rest numbers, and ids must
            // rise strictly, which also rejects a repeated id.
            if (!read_id(u32(entry), id) || (i < named) != !id.name.empty() || (i > 0 && !(previous < id)))
                return false;
            previous = id;
            uint32_t target = u32(entry + 4);
            bool is_directory = target & HIGH_BIT;
            // The target's high bit must be set at the type and name levels and clear at the
            // language level.
            if (is_directory != (level != LANGUAGE_LEVEL)) return false;
            if (level == TYPE_LEVEL) path.type = id;
            if (level == NAME_LEVEL) path.name = id;
            if (level == LANGUAGE_LEVEL) {
                if (!id.name.empty()) return false;
                path.language = id.number;
                if (!read_data(target, path)) return false;
            } else if (!read_directory(target & ~HIGH_BIT, Level(level + 1), path)) {
                return false;
            }
        }
        return true;
    }

    std::vector<Resource> resources;

private:
    // Checks `at` first so the subtraction cannot wrap, and never adds. Example: in a 100-byte
    // section, at 96 with size 8 gives 8 <= 4, which fails.
    bool fits(size_t at, size_t size) const { return at <= section_.size() && size <= section_.size() - at; }
    uint32_t u16(size_t at) const { return load_little_endian(bytes() + at, 2); }
    uint32_t u32(size_t at) const { return load_little_endian(bytes() + at, 4); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(section_.data()); }

    // A clear high bit means a number, which must fit 16 bits. A set bit gives the offset of a
    // 2-byte unit count followed by that many UTF-16 units. A count of 0 fails, since an empty
    // name would read as a number.
    bool read_id(uint32_t raw, ResourceId& id) const {
        if (!(raw & HIGH_BIT)) {
            id.number = uint16_t(raw);
            return raw <= 0xFFFF;
        }
        size_t at = raw & ~HIGH_BIT;
        if (!fits(at, 2)) return false;
        size_t units = u16(at);
        if (units == 0 || !fits(at + 2, units * 2)) return false;
        for (size_t i = 0; i < units; ++i) id.name += char16_t(u16(at + 2 + 2 * i));
        return true;
    }

    bool read_data(size_t at, Resource& path) {
        if (!fits(at, DATA_ENTRY_SIZE)) return false;
        uint32_t rva = u32(at), size = u32(at + 4);
        // The data entry holds an image address; subtracting section_rva gives its offset in the
        // section. An address below section_rva fails rather than wrap.
        if (rva < section_rva_ || !fits(rva - section_rva_, size)) return false;
        path.data = std::string(section_.substr(rva - section_rva_, size));
        resources.push_back(path);
        return true;
    }

    std::string_view section_;
    uint32_t section_rva_;
    size_t entries_ = 0;
};

class TreeWriter {
public:
    // The whole buffer is zeroed up front, so fields never written (characteristics, time stamps,
    // versions, code page, reserved words, padding) stay 0.
    explicit TreeWriter(size_t size) : out_(size, '\0') {}

    void u16(size_t at, uint32_t value) { store_little_endian(value, bytes() + at, 2); }
    void u32(size_t at, uint32_t value) { store_little_endian(value, bytes() + at, 4); }
    // Writes are not bounds-checked; write_resource_tree sizes the buffer to hold every one.
    void copy(size_t at, const std::string& data) { std::copy(data.begin(), data.end(), out_.begin() + at); }

    // A table of `named` names and `numbered` numbers; time stamp and versions stay 0, so that the
    // same resources give the same bytes.
    void table(size_t at, size_t named, size_t numbered) {
        u16(at + 12, uint32_t(named));
        u16(at + 14, uint32_t(numbered));
    }

    std::string take() { return std::move(out_); }

private:
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(out_.data()); }
    std::string out_;
};

size_t table_size(size_t entries) { return DIRECTORY_HEADER_SIZE + entries * DIRECTORY_ENTRY_SIZE; }

// The resources grouped as the tree holds them: by type, then by name.
struct NameGroup {
    // Points into the sorted vector inside write_resource_tree, which is not changed after
    // grouping, so the pointer stays valid.
    const ResourceId* id;
    std::vector<const Resource*> leaves;
    size_t table = 0, string = 0;  // where its language table and its name lie
};

struct TypeGroup {
    const ResourceId* id;
    std::vector<NameGroup> names;
    size_t table = 0, string = 0;  // where its table of names and its name lie
};

// Named groups sort first, so this count is also the index of the first numbered entry in the
// table.
template <typename Group>
size_t count_named(const std::vector<Group>& groups) {
    return size_t(std::count_if(groups.begin(), groups.end(), [](const Group& g) { return !g.id->name.empty(); }));
}

// Places a name's string, if it has one, at `offset` and moves past it.
size_t place_string(const ResourceId& id, size_t& offset) {
    size_t at = offset;
    if (!id.name.empty()) offset += 2 + 2 * id.name.size();
    return at;
}

}  // namespace

ResourceId resource_name(std::string_view ascii) { return {std::u16string(ascii.begin(), ascii.end()), 0}; }

const Resource* find_resource(const std::vector<Resource>& resources, const ResourceId& type,
                              const std::optional<ResourceId>& name) {
    for (const Resource& resource : resources)
        if (resource.type == type && (!name || resource.name == *name)) return &resource;
    return nullptr;
}

// Any name sorts before any number. Names compare unit by unit and numbers by value: "A" < 1, and
// 3 < 10.
bool operator<(const ResourceId& a, const ResourceId& b) {
    if (a.name.empty() != b.name.empty()) return !a.name.empty();
    return a.name.empty() ? a.number < b.number : a.name < b.name;
}

std::optional<std::vector<Resource>> read_resource_tree(std::string_view section, uint32_t section_rva) {
    TreeReader reader(section, section_rva);
    Resource path;
    if (!reader.read_directory(0, TYPE_LEVEL, path)) return std::nullopt;
    return std::move(reader.resources);
}

std::string write_resource_tree(std::vector<Resource> resources, uint32_t section_rva) {
    // Sorting the copy by type, name and language gives the order the reader demands: names before
    // numbers, ascending at each level.
    std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
    });
    std::vector<TypeGroup> types;
    for (const Resource& resource : resources) {
        if (types.empty() || !(*types.back().id == resource.type)) types.push_back({&resource.type, {}});
        std::vector<NameGroup>& names = types.back().names;
        if (names.empty() || !(*names.back().id == resource.name)) names.push_back({&resource.name, {}});
        names.back().leaves.push_back(&resource);
    }

    // The tables level by level, then the strings of names, the data entries and the data.
    size_t offset = table_size(types.size());
    for (TypeGroup& type : types) {
        type.table = offset;
        offset += table_size(type.names.size());
    }
    for (TypeGroup& type : types)
        for (NameGroup& name : type.names) {
            name.table = offset;
            offset += table_size(name.leaves.size());
        }
    for (TypeGroup& type : types) {
        type.string = place_string(*type.id, offset);
        for (NameGroup& name : type.names) name.string = place_string(*name.id, offset);
    }
    // Strings end on 2-byte boundaries, so the data entries are rounded up to 4.
    size_t data_entries = aligned(offset, DATA_ENTRY_ALIGNMENT);
    offset = data_entries + resources.size() * DATA_ENTRY_SIZE;
    std::vector<size_t> data_offsets;
    for (const Resource& resource : resources) {
        offset = aligned(offset, DATA_ALIGNMENT);
        data_offsets.push_back(offset);
        offset += resource.data.size();
    }

    TreeWriter out(offset);
    // Writes one directory entry and, for a string id, its unit count and units at `string`.
    auto entry = [&](size_t table, size_t index, const ResourceId& id, size_t string, uint32_t target) {
        size_t at = table + DIRECTORY_HEADER_SIZE + index * DIRECTORY_ENTRY_SIZE;
        out.u32(at, id.name.empty() ? id.number : HIGH_BIT | uint32_t(string));
        out.u32(at + 4, target);
        if (id.name.empty()) return;
        out.u16(string, uint32_t(id.name.size()));
        for (size_t i = 0; i < id.name.size(); ++i) out.u16(string + 2 + 2 * i, id.name[i]);
    };
    out.table(0, count_named(types), types.size() - count_named(types));
    // A running index over all leaves. The groups are walked in sorted order, the same order that
    // filled data_offsets, so the index picks each leaf's data entry and data.
    size_t leaf = 0;
    for (size_t t = 0; t < types.size(); ++t) {
        TypeGroup& type = types[t];
        entry(0, t, *type.id, type.string, HIGH_BIT | uint32_t(type.table));
        out.table(type.table, count_named(type.names), type.names.size() - count_named(type.names));
        for (size_t n = 0; n < type.names.size(); ++n) {
            NameGroup& name = type.names[n];
            entry(type.table, n, *name.id, name.string, HIGH_BIT | uint32_t(name.table));
            out.table(name.table, 0, name.leaves.size());
            for (size_t l = 0; l < name.leaves.size(); ++l, ++leaf) {
                size_t data_entry = data_entries + leaf * DATA_ENTRY_SIZE;
                // Languages are always numbers, and the target's clear high bit marks a data entry
                // rather than a table.
                entry(name.table, l, ResourceId{{}, name.leaves[l]->language}, 0, uint32_t(data_entry));
                out.u32(data_entry, section_rva + uint32_t(data_offsets[leaf]));
                out.u32(data_entry + 4, uint32_t(name.leaves[l]->data.size()));
                out.copy(data_offsets[leaf], name.leaves[l]->data);
            }
        }
    }
    return out.take();
}
