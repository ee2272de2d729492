// The manifest that caskerel init writes: every key of caskerel.toml with a one-line comment,
// the required ones set for the folder and the optional ones as commented-out examples.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/caskerel/code_page.h"

// Stands in for a folder's name that cannot name the product.
constexpr const char PLACEHOLDER_PRODUCT_NAME[] = "Product";

struct StarterNames {
    std::string product_name;
    std::string install_folder;  // a name Windows can give a folder, in C:\Program Files
};

// The names of the product whose files are in the folder named `folder_name` (UTF-8): the
// folder's own name unless `code_page` cannot write it or it holds a control character, and
// a folder under C:\Program Files named the same without the characters Windows refuses.
StarterNames starter_names(std::string_view folder_name, const CodePage& code_page);

// An entry that an installer cannot carry, as the manifest leaves it out.
struct StarterExclusion {
    std::string pattern;
    std::string reason;  // a comment beside it
};

// The text of caskerel.toml for the folder it lies in. `excludes` go into its exclude list,
// `suggestions` into a comment beside it, `refused` after them, each with its reason.
std::string starter_manifest(const StarterNames& names, const std::vector<std::string>& excludes,
                             const std::vector<std::string>& suggestions, const std::vector<StarterExclusion>& refused);
