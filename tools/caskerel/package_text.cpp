/*
 * Converts the manifest's strings into the installer's code page and checks them against the
 * package's limits. Every problem goes into one ProblemList, and all of them are thrown together
 * at the end. FieldEncoder does the per-field conversion, and encode_package_text drives it over
 * the header fields, the version and each shortcut field. It also adds checks that do not depend
 * on encoding: an empty product name, an install_dir without a drive, and too many shortcuts.
 */
#include "tools/caskerel/package_text.h"

#include <cctype>

#include "package/format.h"
#include "package/version_info.h"
#include "tools/caskerel/command_error.h"

namespace {

class FieldEncoder {
public:
    FieldEncoder(const std::string& manifest_path, const CodePage& code_page, ProblemList& problems)
        : manifest_path_(manifest_path), code_page_(code_page), problems_(problems) {}

    // At most `limit` bytes: `holder` names what holds no more.
    std::string encode(const std::string& field, const std::string& text, size_t limit = MAX_STRING_LENGTH,
                       const char* holder = "a package string can hold") {
        // Text the code page cannot hold gives an empty string and a single problem, so the
        // zero-byte and length checks are skipped for it.
        std::optional<std::string> encoded = code_page_.encode(text);
        if (!encoded) {
            refuse(field, "has text that code page " + std::to_string(code_page_.number()) + " cannot represent");
            return {};
        }
        // The installer sees a string only up to its first zero byte.
        if (encoded->find('\0') != std::string::npos) refuse(field, "has a zero character");
        if (encoded->size() > limit)
            refuse(field, "is " + std::to_string(encoded->size()) + " bytes long in code page " +
                              std::to_string(code_page_.number()) + ", more than the " + std::to_string(limit) + " " +
                              holder);
        return *encoded;
    }

    void refuse(const std::string& field, const std::string& what) { problems_.add(manifest_path_, field + " " + what); }

private:
    const std::string& manifest_path_;
    const CodePage& code_page_;
    ProblemList& problems_;
};

// The installer creates install_dir from its drive down, so it must begin with one: "C:\".
bool begins_with_drive(const std::string& path) {
    // "C:\Program Files" passes, while "C:/Program Files", "\\server\share" and "Program Files" do
    // not. Only the first three characters are checked.
    return path.size() >= 3 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

}  // namespace

PackageText encode_package_text(const Manifest& manifest, const std::string& manifest_path, const CodePage& code_page) {
    ProblemList problems;
    FieldEncoder encoder(manifest_path, code_page, problems);
    const HeaderText& header = manifest.header;
    PackageText text;
    for (const auto& field : HEADER_FIELDS<std::string>)
        text.header.*field.member = encoder.encode(field.name, header.*field.member);
    // Checked on the manifest's text, so an empty name is refused even when its encoding has
    // already failed.
    if (header.product_name.empty()) encoder.refuse("product_name", "is empty");
    if (!begins_with_drive(header.install_dir))
        encoder.refuse("install_dir", "must begin with a drive, as in C:\\Program Files\\Product");

    // The limit is one byte less than PRODUCT_VERSION_BUFFER_SIZE, and the problem names the
    // installer's version reading rather than the package-string limit.
    if (manifest.version)
        text.version = encoder.encode("version", manifest.version->text, PRODUCT_VERSION_BUFFER_SIZE - 1,
                                      "that the installer reads as its version for the list of installed programs");

    // An excess count is reported, but every shortcut is still encoded, so its field problems are
    // listed in the same error.
    if (manifest.shortcuts.size() > size_t(MAX_SHORTCUTS))
        problems.add(manifest_path, std::to_string(manifest.shortcuts.size()) + " shortcuts, more than the " +
                                        std::to_string(MAX_SHORTCUTS) + " an installer can hold");
    for (size_t i = 0; i < manifest.shortcuts.size(); ++i) {
        std::string prefix = "shortcuts[" + std::to_string(i + 1) + "].";
        ShortcutText& encoded = text.shortcuts.emplace_back();
        for (const auto& field : SHORTCUT_FIELDS<std::string>)
            encoded.*field.member = encoder.encode(prefix + field.name, manifest.shortcuts[i].*field.member);
    }
    problems.throw_if_any(EXIT_BAD_DATA);
    return text;
}
