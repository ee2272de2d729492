// The version resource that caskerel build writes into the installer and the uninstaller: what
// the file's properties show (product, publisher, version, description) and what the installer
// reads back for the list of installed programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A product's version as the publisher writes it, and as VS_FIXEDFILEINFO's four 16-bit numbers.
struct ProductVersion {
    std::string text;
    uint16_t numbers[4] = {};
};

// "2.1" or "1.0.3.17": one to four numbers from 0 to 65535, separated by dots, which the fixed
// part of the resource holds exactly; nullopt for anything else.
std::optional<ProductVersion> parse_product_version(const std::string& text);

// A program's strings, in UTF-8. An empty company name and a missing version are left out.
struct VersionStrings {
    std::string product_name;
    std::string company_name;
    std::string file_description;
    std::optional<ProductVersion> version;
};

// VS_VERSIONINFO with one string table in US English and UTF-16 (040904B0), as the shell looks
// it up. nullopt when it would be longer than MAX_VERSION_RESOURCE_SIZE.
std::optional<std::string> version_resource(const VersionStrings& strings);
