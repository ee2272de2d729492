/*
 * Works out the product's names from the folder's name and writes the starter caskerel.toml around
 * them. starter_names keeps the folder's name as the product name only when it is non-empty, free
 * of control bytes and encodable in the code page; otherwise it uses the placeholder.
 * folder_name_for then strips what Windows refuses to get the install folder. starter_manifest
 * builds its paths from that folder and assembles the text, with quoted, quoted_list and
 * comment_text escaping every value that goes into a string or a comment.
 */
#include "tools/caskerel/starter_manifest.h"

#include <toml++/toml.h>

#include <algorithm>
#include <sstream>

#include "tools/caskerel/utf8_locale.h"
#include "tools/caskerel/windows_names.h"

namespace {

// The cast makes UTF-8 bytes of 0x80 and above count as printable, where a signed char would make
// them negative and so below 0x20.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A product name as a folder name: without what Windows refuses in one, which is ASCII, so
// that the bytes of other UTF-8 characters stay whole.
std::string folder_name_for(const std::string& product_name) {
    std::string name;
    // Characters are tested one byte at a time, and because every refused character is ASCII, no
    // byte of a multibyte character is ever removed.
    for (char c : product_name)
        if (!is_control(c) && std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos) name += c;
    // When the name is only dots and spaces, find_last_not_of gives npos, npos + 1 wraps to 0, and
    // the whole name is erased: "My App. " becomes "My App", "..." becomes "".
    name.erase(name.find_last_not_of(". ") + 1);  // Windows would drop them
    return windows_name_problem(name) ? PLACEHOLDER_PRODUCT_NAME : name;  // empty, or a device such as "con"
}

// Text as a TOML string; as a literal string ('C:\...'), where one can hold it, for Windows paths.
std::string quoted(const std::string& text, bool literal = false) {
    toml::format_flags flags = toml::format_flags::allow_unicode_strings;
    if (literal) flags |= toml::format_flags::allow_literal_strings;
    std::ostringstream out;
    out << toml::toml_formatter(toml::value<std::string>(text), flags);
    return out.str();
}

// Text as a TOML comment can hold it: UTF-8 without control characters, each other byte a '?'.
std::string comment_text(std::string_view text) {
    std::string comment;
    // A length of 0, for a stray or cut-short byte, writes one '?' and moves on one byte; a zero
    // byte has length 1 but is a control character, so it also becomes '?'. For example, "a\tb"
    // gives "a?b".
    for (size_t i = 0; i < text.size();) {
        size_t length = utf8_character_length(text.substr(i));
        bool printable = length > 1 || (length == 1 && !is_control(text[i]));
        comment += printable ? text.substr(i, length) : "?";
        i += printable ? length : 1;
    }
    return comment;
}

std::string quoted_list(const std::vector<std::string>& texts) {
    std::string list;
    // Items are separated by ", " with no brackets, and an empty vector gives "", so the caller
    // supplies the brackets.
    for (const std::string& text : texts) list += (list.empty() ? "" : ", ") + quoted(text);
    return list;
}

}  // namespace

StarterNames starter_names(std::string_view folder_name, const CodePage& code_page) {
    std::string product_name(folder_name);
    // Any one of the three failures replaces the whole name; for example, a folder name with a tab
    // in it becomes "Product".
    if (product_name.empty() || std::any_of(product_name.begin(), product_name.end(), is_control) ||
        !code_page.encode(product_name))
        product_name = PLACEHOLDER_PRODUCT_NAME;
    // The install folder comes from the chosen product name, so a placeholder product also
    // installs into "Product".
    return {product_name, folder_name_for(product_name)};
}

std::string starter_manifest(const StarterNames& names, const std::vector<std::string>& excludes,
                             const std::vector<std::string>& suggestions, const std::vector<StarterExclusion>& refused) {
    // For the folder "My App", install_dir is C:\Program Files\My App and program is C:\Program
    // Files\My App\My App.exe.
    std::string install_dir = "C:\\Program Files\\" + names.install_folder;
    std::string program = install_dir + "\\" + names.install_folder + ".exe";
    // The exclude array is opened here and left open so that the refused entries can follow inside
    // it before it is closed.
    std::string text =
        "# How `caskerel build -o setup.exe` makes the installer of this folder. A key after a #\n"
        "# is optional: take away the # to use it.\n"
        "\n"
        "# Shown in the installer's window, its closing message and the list of installed programs.\n"
        "product_name = " + quoted(names.product_name) + "\n"
        "# Where the product is installed, beginning with a drive.\n"
        "install_dir = " + quoted(install_dir, true) + "\n"
        "# The folder to install, relative to this file: this one (an installer built into it is never packed).\n"
        "source = \".\"\n"
        "# Left out: a pattern with no slash matches a name at any depth, one with a slash a path from here.\n"
        "exclude = [" + quoted_list(excludes);
    if (!refused.empty()) {
        // Each refused pattern goes on its own line so its reason can sit beside it as a comment;
        // comment_text keeps a newline or other control byte in the reason from ending the comment
        // early.
        text += ",\n  # What an installer cannot carry, which build would refuse:\n";
        for (const StarterExclusion& exclusion : refused)
            text += "  " + quoted(exclusion.pattern) + ",  # " + comment_text(exclusion.reason) + "\n";
    }
    text += "]\n";
    // Suggestions go only into a comment, so none of them takes effect until the user copies it
    // into the list.
    if (!suggestions.empty())
        text += "# Also often left out, but not here now (a pattern that matches nothing is a warning): " +
                quoted_list(suggestions) + "\n";
    text +=
        "\n"
        "# A command offered to the user after the installation; empty offers nothing.\n"
        "# run_command = " + quoted("\"" + program + "\"", true) + "\n"
        "# The product's web address, carried in the installer.\n"
        "# web_address = \"\"\n"
        "# The product's publisher, named in the installer's properties and the list of installed programs.\n"
        "# publisher = \"\"\n"
        "# The product's version, one to four numbers separated by dots, named there too.\n"
        "# version = \"1.0\"\n"
        "# The installer's icon instead of the cask: an .ico file, or a list of PNG pictures.\n"
        "# icon = " + quoted(names.install_folder + ".ico") + "\n"
        "# Code page of names and texts: 65001 (UTF-8: any name; Windows 10 1903 on) or 1252, 932, ... (older too).\n"
        "# code_page = 65001\n"
        "# false leaves out the uninstaller, __uninst.exe, that caskerel adds at the top.\n"
        "# uninstaller = false\n"
        "\n"
        "# A shortcut on the desktop; up to 256 [[shortcuts]] tables.\n"
        "# [[shortcuts]]\n"
        "# # The shortcut: $D is the desktop, $S the Start menu, $P its Programs folder, $s the Startup folder.\n"
        "# link_path = " + quoted("$D\\" + names.install_folder + ".lnk", true) + "\n"
        "# # What it starts.\n"
        "# target_path = " + quoted(program, true) + "\n"
        "# # The folder it starts in.\n"
        "# working_dir = " + quoted(install_dir, true) + "\n"
        "# # The arguments it passes.\n"
        "# arguments = \"\"\n"
        "# # Shown when the pointer rests on it.\n"
        "# description = " + quoted("Start " + names.product_name) + "\n";
    return text;
}
