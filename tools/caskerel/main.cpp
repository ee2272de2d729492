// caskerel: builds Windows installers from a folder and a manifest, and lists, extracts,
// verifies and reads them on the publisher's machine.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "tools/caskerel/command_error.h"
#include "tools/caskerel/commands.h"
#include "tools/caskerel/installer_code_page.h"
#include "tools/caskerel/manifest.h"

namespace {

// Help in caskerel's own words: an option shows the name of what it takes ("--output FILE"), and
// its description says the rest (range, default, required, what it cannot go with) instead of
// CLI11's notation ("TEXT REQUIRED", "INT:INT in [1 - 9]=5", "Excludes: --verbose").
class HelpFormatter : public CLI::Formatter {
public:
    // CLI11 would show the value's type after the name; here only the option_text set on the
    // option, such as FILE or N. A positional or a flag (type size 0) shows nothing.
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_positional() || option->get_type_size() == 0) return "";
        return " " + option->get_option_text();
    }
    // A flag and its negation, without the value that CLI11 shows the negation gives: "{false}".
    std::string make_option_name(const CLI::Option* option, bool is_positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, is_positional);
        // Erases each {...} group, so "--no-x{false}" becomes "--no-x". A '{' with no '}' after it
        // erases to the end of the name.
        for (size_t brace; (brace = name.find('{')) != std::string::npos;) name.erase(brace, name.find('}', brace) - brace + 1);
        return name;
    }
};

// On the command and on every subcommand: after the subcommand's name a parent's option is not
// looked for, so that the program's --version never stands in for an option the subcommand lacks.
void add_verbosity_flags(CLI::App& command, bool& quiet, bool& verbose) {
    // main calls this on the program and again on each subcommand, each time bound to the same two
    // bools, so -q or -v takes effect wherever it is given.
    command.add_flag("-q,--quiet", quiet, "Print errors only: no progress, no summary (not with -v)");
    // excludes only sees options of the same command, so -q given before the subcommand and -v
    // after it are caught later, in main.
    command.add_flag("-v,--verbose", verbose, "Print every file and directory as it is handled (not with -q)")
        ->excludes("--quiet");
}

// Usage errors go to standard error with a pointer to the help, and end with EXIT_USAGE.
int usage_error(const std::string& what) {
    fprintf(stderr, "caskerel: %s\nTry 'caskerel --help'.\n", what.c_str());
    return EXIT_USAGE;
}

// Every key of the manifest as an option of its name, replacing the manifest's value or adding to
// its list. Returns the option of `uninstaller`, a flag whose value counts only when it is given.
CLI::Option* add_manifest_options(CLI::App& build, ManifestOptions& keys, bool& uninstaller) {
    // Each header field becomes an option whose name has underscores turned into hyphens, e.g.
    // product_name gives --product-name, stored in the matching optional of keys.header.
    for (const auto& field : HEADER_FIELDS<std::optional<std::string>>) {
        std::string option = "--" + std::string(field.name);
        std::replace(option.begin(), option.end(), '_', '-');
        build.add_option(option, keys.header.*field.member, "Instead of the manifest's " + std::string(field.name))
            ->option_text("TEXT");
    }
    build.add_option("--source", keys.source, "Instead of the manifest's source, relative to the current folder")
        ->option_text("DIR");
    // One value an option, so that a value never swallows the MANIFEST after it.
    build
        .add_option("--exclude", keys.exclude,
                    "Leave out what PATTERN matches, besides the manifest's exclude list (repeatable)")
        ->option_text("PATTERN")
        ->allow_extra_args(false);
    // After the build subcommand's name, --version is this option and sets the product version;
    // caskerel's own --version belongs to the program and is read only before it.
    build
        .add_option("--version", keys.version,
                    "Instead of the manifest's version: any text, such as 2.0.0-rc1 (not caskerel's own version, "
                    "which only caskerel --version prints)")
        ->option_text("TEXT");
    build
        .add_option("--icon", keys.icon,
                    "Instead of the manifest's icon: an .ico file, or PNG files, relative to the current folder "
                    "(repeatable)")
        ->option_text("FILE")
        ->allow_extra_args(false);
    build.add_option("--code-page", keys.code_page, "Instead of the manifest's code_page")->option_text("N");
    // The ! name makes --no-uninstaller set the bool false. Since the bool starts true, only the
    // returned option's count tells whether either flag was given.
    CLI::Option* uninstaller_option = build.add_flag(
        "--uninstaller,!--no-uninstaller", uninstaller,
        "Instead of the manifest's uninstaller: pack caskerel's uninstaller, __uninst.exe, or leave it out");
    build
        .add_option("--shortcuts", keys.shortcuts,
                    "A [[shortcuts]] table in TOML's inline form, besides the manifest's (repeatable), such as " +
                        std::string(SHORTCUT_OPTION_EXAMPLE))
        ->option_text("TABLE")
        ->allow_extra_args(false);
    return uninstaller_option;
}

// Footer of build's help, printed before MANIFEST_HELP.
const char BUILD_OUTPUT_HELP[] =
    R"(The summary counts files, directories, entries excluded, bytes in and out. A second line says what
packing changed, if anything did, as the package holds no links, executable bits or file times:
symbolic links stored as copies of what they lead to, files whose executable bit is not kept; -v
says it of each such entry. Installed files get the time of their installation.)";

const char INIT_HELP[] =
    R"(init walks DIR as build does, and the exclude list it writes leaves out the manifest, the litter it
finds (.git, *.pdb, Thumbs.db and the like) and every entry that build would refuse, each by its
path from the top with a comment saying why: a link to nothing, out of the folder or into one that
holds it, a name Windows cannot hold, an entry that is neither file nor folder, an unreadable one.
Of two names that Windows takes for one, the first in byte order is kept and the comment beside the
other names it. init says how many entries it left out so, and never replaces a manifest.)";

const char LIST_JSON_HELP[] =
    R"(With --json: one object with the keys product_name, install_dir, run_command, web_address,
publisher, version (absent when there is none), code_page, package_total, shortcuts (objects with
link_path, target_path, working_dir, arguments and description), entries (in walk order, each with
type "file" or "directory", path, and size for a file) and signature_bytes (0 unless signed). Text
that the code page leaves undefined reads as U+FFFD.)";

const char VERIFY_JSON_HELP[] =
    R"(With --json: one object with the keys installer, files, directories, content_bytes, package_bytes,
trailing_bytes and signature_bytes, printed even with -q; nothing when the installer is damaged.)";

// Shared by list, extract, verify and log. `fallback` only appears in the help text; the default
// is applied in main.
void add_code_page_option(CLI::App& command, unsigned& code_page, const std::string& what, const std::string& fallback) {
    command
        .add_option("--code-page", code_page,
                    "Windows ANSI code page of " + what + ": " + CodePage::ANSI_CODE_PAGES + " (default: " + fallback +
                        ")")
        ->option_text("N");
}

}  // namespace

// Declares the command line, parses it, and runs the one subcommand chosen. Every failure prints
// to standard error and returns a nonzero status, after flushing what standard output holds.
int main(int argc, char** argv) {
    CLI::App app("Builds, lists, extracts and verifies Caskerel installers for Windows.", "caskerel");
    bool show_version = false;
    app.add_flag("--version", show_version, "Print caskerel's version; nothing else may go with it");
    // Zero subcommands pass the parse so that --version alone can succeed; main refuses a missing
    // subcommand after handling --version.
    app.require_subcommand(0, 1);
    app.formatter(std::make_shared<HelpFormatter>());
    bool quiet = false, verbose = false;
    add_verbosity_flags(app, quiet, verbose);

    BuildOptions build;
    CLI::App* build_command = app.add_subcommand("build", "Build an installer from a manifest and its source folder");
    build_command->footer(std::string(BUILD_OUTPUT_HELP) + "\n\n" + MANIFEST_HELP);
    build_command->add_option("MANIFEST", build.manifest_path, "The manifest (default: caskerel.toml)");
    build_command->add_option("-o,--output", build.output_path, "The installer to write (required)")
        ->required()
        ->option_text("FILE");
    build_command
        ->add_option("--stub", build.stub_path, "The installer stub (default: caskerel-stub.exe beside caskerel)")
        ->option_text("FILE");
    // Starts true, but it is copied into the build keys only when one of the two flags was given.
    bool uninstaller = true;
    CLI::Option* uninstaller_option = add_manifest_options(*build_command, build.keys, uninstaller);
    // CLI::Range refuses a value outside 1 to 9 while parsing, and that parse error becomes a
    // usage error.
    build_command
        ->add_option("--block-size", build.block_size,
                     "bzip2 block size in units of 100 KB, 1 to 9 (default: " + std::to_string(build.block_size) + ")")
        ->check(CLI::Range(1, 9))
        ->option_text("N");
    build_command
        ->add_option("-j,--jobs", build.jobs,
                     "Threads that compress side by side, 1 to " + std::to_string(MAX_JOBS) +
                         " (default: the number of cores)")
        ->check(CLI::Range(1u, MAX_JOBS))
        ->option_text("N");

    // Used when DIR is not given.
    std::string init_folder = ".";
    CLI::App* init_command = app.add_subcommand("init", "Write a commented caskerel.toml for a folder of files");
    init_command->footer(INIT_HELP);
    init_command->add_option("DIR", init_folder, "The folder: the product's files (default: the current one)");

    // list, extract and verify bind to the same variables, which works because at most one
    // subcommand is parsed.
    std::string installer_path, destination, log_path;
    // Used by log directly; list, extract and verify use it only when --code-page is given.
    unsigned code_page = CodePage::DEFAULT_NUMBER;
    CLI::App* list_command = app.add_subcommand("list", "Show an installer's header, shortcuts and files");
    CLI::App* extract_command = app.add_subcommand("extract", "Unpack an installer's files into a folder");
    CLI::App* verify_command = app.add_subcommand("verify", "Check an installer thoroughly, writing nothing");
    for (CLI::App* command : {list_command, extract_command, verify_command}) {
        command->add_option("INSTALLER", installer_path, "The installer (setup.exe, required)")->required();
        add_code_page_option(*command, code_page, "the installer's strings and names",
                             "the one the installer names, else " + std::to_string(UNNAMED_CODE_PAGE));
    }
    bool json = false;
    list_command->footer(LIST_JSON_HELP);
    verify_command->footer(VERIFY_JSON_HELP);
    list_command->add_flag("--json", json, "Print the listing as one JSON object, for scripts");
    verify_command->add_flag("--json", json, "Print the result as one JSON object, for scripts, instead of the summary");
    extract_command->add_option("DIR", destination, "The folder to unpack into (required)")->required();
    CLI::App* log_command = app.add_subcommand("log", "Show an uninstall log (__uninst.dat), one entry a line");
    log_command->add_option("LOG", log_path, "The uninstall log (required)")->required();
    // The help shows the value code_page holds now, CodePage::DEFAULT_NUMBER, as log's default.
    add_code_page_option(*log_command, code_page, "the installation's paths", std::to_string(code_page));

    // Runs after every subcommand is added, so each one gets its own -q and -v.
    for (CLI::App* command : app.get_subcommands({})) add_verbosity_flags(*command, quiet, verbose);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // An exit code of 0 is a request for help: app.exit prints it and returns 0. Any other
        // parse error becomes a usage error.
        if (error.get_exit_code() == 0) return app.exit(error);
        return usage_error(error.what());
    }
    // A command that ends with status 0 has done what it was asked, all of it.
    if (show_version) {
        // An argc of 2 means only the program name and --version. Any other argument, a subcommand
        // included, is refused rather than ignored.
        if (argc != 2) return usage_error("--version goes alone: it prints caskerel's version and does nothing else");
        printf("caskerel %s\n", CASKEREL_VERSION);
        return EXIT_OK;
    }
    if (app.get_subcommands().empty()) return usage_error("A subcommand is required");
    // This catches -q on the program with -v on the subcommand, or the reverse, which the
    // per-command excludes cannot see.
    if (quiet && verbose) return usage_error("--verbose excludes --quiet");
    // Only a flag actually given replaces the manifest's uninstaller; otherwise the key stays as
    // it was and the manifest decides.
    if (uninstaller_option->count() > 0) build.keys.uninstaller = uninstaller;

    // Both flags together were refused above, so at most one of them is set here.
    Reporter reporter(quiet ? Verbosity::QUIET : verbose ? Verbosity::VERBOSE : Verbosity::NORMAL);
    try {
        if (*build_command) {
            run_build(build, reporter);
        } else if (*init_command) {
            run_init(init_folder, reporter);
        } else if (*log_command) {
            // log has no installer to name a code page, so it uses --code-page or its default; a
            // number that is refused is a usage error.
            run_log(log_path, require_code_page(code_page, EXIT_USAGE, "--code-page"));
        } else {
            // The chosen subcommand's --code-page is checked as a usage error. Without it, the
            // installer's own record is used, and a bad value is a data error naming the
            // installer. Neither flag nor record gives UNNAMED_CODE_PAGE.
            CodePage read_code_page = app.get_subcommands()[0]->count("--code-page")
                                          ? require_code_page(code_page, EXIT_USAGE, "--code-page")
                                          : require_code_page(installer_code_page(installer_path), EXIT_BAD_DATA,
                                                              installer_path);
            // At most one of these three is true, since only one subcommand is parsed.
            if (*list_command) run_list(installer_path, read_code_page, json);
            if (*extract_command) run_extract(installer_path, destination, read_code_page, reporter);
            if (*verify_command) run_verify(installer_path, read_code_page, reporter, json);
        }
    } catch (const CommandError& error) {
        // Output already printed and any progress line are finished first, so the error messages
        // follow them instead of interleaving.
        fflush(stdout);
        reporter.end_progress();
        for (const Problem& problem : error.problems())
            fprintf(stderr, "caskerel: %s: %s\n", problem.where.c_str(), problem.what.c_str());
        return error.status();
    } catch (const std::exception& error) {
        fflush(stdout);
        reporter.end_progress();
        fprintf(stderr, "caskerel: %s\n", error.what());
        return EXIT_BAD_DATA;
    }
    // Output may still sit in stdout's buffer. A failed final flush, or an earlier write error
    // that ferror kept, turns success into EXIT_BAD_DATA, so status 0 means all output was
    // written.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "caskerel: standard output: write error\n");
        return EXIT_BAD_DATA;
    }
    return EXIT_OK;
}
