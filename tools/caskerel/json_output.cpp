/*
 * Repairs text for JSON, replacing bytes that begin no UTF-8 character, and prints a toml++ table
 * as JSON.
 */
#include "tools/caskerel/json_output.h"

#include <algorithm>
#include <iostream>

#include "tools/caskerel/utf8_locale.h"

namespace {

constexpr char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

}  // namespace

std::string json_text(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // A length of 0 marks a bad byte: it becomes U+FFFD, and the loop steps one byte.
        size_t length = utf8_character_length(text.substr(i));
        out += length > 0 ? text.substr(i, length) : REPLACEMENT_CHARACTER;
        i += std::max<size_t>(length, 1);
    }
    return out;
}

void print_json(const toml::table& object) { std::cout << toml::json_formatter(object) << std::endl; }
