// The rules Windows applies to one file or directory name, checked on the publisher's side so
// that an installer never carries a name that its installation cannot create.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What makes `utf8_name` unusable as a name on Windows, or nullopt when it is usable: the
// installer's own rule for record names (package/record_names.h), and the characters <>"|?*
// that Windows refuses in a name.
std::optional<std::string> windows_name_problem(std::string_view utf8_name);

// Equal for two names that Windows takes for the same name: names compare without case.
std::wstring windows_case_key(std::string_view utf8_name);
