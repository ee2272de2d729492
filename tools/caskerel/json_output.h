// Results for scripts: list --json and verify --json print one JSON object, made as a table of
// toml++, which reads the manifest and writes JSON as well. Its keys come in byte order.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <string_view>

// `text` as JSON holds it: UTF-8, with each byte that begins no UTF-8 character as U+FFFD.
std::string json_text(std::string_view text);

// Prints `object` on standard output, with a line break after it.
void print_json(const toml::table& object);
