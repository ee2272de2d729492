// The version resource that caskerel build writes into the installer and the uninstaller: what
// the file's properties show (product, publisher, version, description) and what the installer
// reads back for the list of installed programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A product's version as the publisher writes it ("2.1", "2.0.0-rc1", "2024.03.1"), which the
// version strings hold whole, and VS_FIXEDFILEINFO's four 16-bit numbers, which Windows compares:
// the numbers the text begins with, separated by dots, up to four, the rest 0.
struct ProductVersion {
    std::string text;
    uint16_t numbers[4] = {};
    size_t numbers_given = 0;  // how many the text begins with: none for "beta"
};

// The version that `text` names, or nullopt with the reason in `problem`: an empty text, or one
// that begins with a number the fixed part cannot hold (over 65535). How long the text may be,
// and in which characters, depends on the code page that the installer reads it in.
std::optional<ProductVersion> parse_product_version(const std::string& text, std::string& problem);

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
