#include "package/version_info.h"

#include "package/little_endian.h"
#include "package/program_resources.h"
#include "platform/platform.h"

namespace {

size_t aligned(size_t offset) {
    return (offset + VERSION_NODE_ALIGNMENT - 1) / VERSION_NODE_ALIGNMENT * VERSION_NODE_ALIGNMENT;
}

// A node's parts, as offsets into the resource: the node spans [begin, end), its key
// [key, key_end), its value starts at `value`, its first child at `children`.
struct VersionNode {
    size_t begin, end, key, key_end, value, children;
    uint16_t value_length, type;
};

uint16_t unit_at(const unsigned char* resource, size_t offset) {
    return static_cast<uint16_t>(load_little_endian(resource + offset, 2));
}

// The node at `offset`, which must end by `limit`.
bool read_node(const unsigned char* resource, size_t offset, size_t limit, VersionNode& node) {
    if (offset > limit || limit - offset < VERSION_NODE_HEADER_SIZE) return false;
    size_t length = unit_at(resource, offset);
    if (length < VERSION_NODE_HEADER_SIZE || length > limit - offset) return false;
    node.begin = offset;
    node.end = offset + length;
    node.value_length = unit_at(resource, offset + 2);
    node.type = unit_at(resource, offset + 4);
    node.key = offset + VERSION_NODE_HEADER_SIZE;
    node.key_end = node.key;
    for (;; node.key_end += 2) {
        if (node.end - node.key_end < 2) return false;  // no terminator inside the node
        if (unit_at(resource, node.key_end) == 0) break;
    }
    // A node without value or children may end right after its key, without the padding.
    node.value = aligned(node.key_end + 2);
    size_t value_bytes = node.type == VERSION_VALUE_TEXT ? size_t(node.value_length) * 2 : node.value_length;
    if (node.value > node.end) {
        if (value_bytes > 0) return false;
        node.value = node.end;
    }
    if (value_bytes > node.end - node.value) return false;
    node.children = aligned(node.value + value_bytes);
    return true;
}

bool key_is(const unsigned char* resource, const VersionNode& node, const char* key) {
    size_t at = node.key;
    for (; *key && at < node.key_end; ++key, at += 2)
        if (unit_at(resource, at) != static_cast<unsigned char>(*key)) return false;
    return *key == '\0' && at == node.key_end;
}

// The first child of `parent` with the key `key`, or the first child at all when `key` is null.
bool find_child(const unsigned char* resource, const VersionNode& parent, const char* key, VersionNode& child) {
    // Every child is at least a header long, so the walk always moves on.
    for (size_t at = parent.children; at < parent.end; at = aligned(child.end)) {
        if (!read_node(resource, at, parent.end, child)) return false;
        if (!key || key_is(resource, child, key)) return true;
    }
    return false;
}

}  // namespace

bool find_version_string(const unsigned char* resource, size_t size, const char* key, VersionString& found) {
    VersionNode root, strings, table, string;
    if (!read_node(resource, 0, size, root) || !key_is(resource, root, VERSION_ROOT_KEY)) return false;
    if (!find_child(resource, root, VERSION_STRINGS_KEY, strings) || !find_child(resource, strings, nullptr, table) ||
        !find_child(resource, table, key, string) || string.type != VERSION_VALUE_TEXT)
        return false;
    // Some writers count a text value's length in bytes, not units; the node's end bounds it
    // either way, and the text ends at its terminator.
    size_t units = 0;
    while (units < string.value_length && string.value + 2 * units + 2 <= string.end &&
           unit_at(resource, string.value + 2 * units) != 0)
        ++units;
    found = {string.value, units};
    return true;
}

bool read_product_version(char* buffer, size_t size) {
    size_t resource_size;
    const unsigned char* resource = own_resource(RESOURCE_VERSION, VERSION_RESOURCE_NUMBER, resource_size);
    VersionString version;
    // Resource data lies aligned in the image, and the string's offset is even.
    return resource && find_version_string(resource, resource_size, "ProductVersion", version) &&
           utf16_to_ansi(resource + version.offset, version.units, buffer, size);
}
