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

void add_code_page_option(CLI::App& command, unsigned& code_page, const std::string& what, const std::string& fallback) {
    command.add_option("--code-page", code_page,
                       "Windows ANSI code page of " + what + ": " + CodePage::ANSI_CODE_PAGES + " (default: " + fallback +
                           ")");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Builds, lists, extracts and verifies Caskerel installers for Windows.", "caskerel");
    app.set_version_flag("--version", "caskerel " CASKEREL_VERSION);
    app.require_subcommand(1);
    // -q and -v are taken after the subcommand as well as before it.
    app.fallthrough();
    bool quiet = false, verbose = false;
    app.add_flag("-q,--quiet", quiet, "Print errors only: no progress, no summary");
    app.add_flag("-v,--verbose", verbose, "Print every file and directory as it is handled")->excludes("--quiet");

    BuildOptions build;
    CLI::App* build_command = app.add_subcommand("build", "Build an installer from a manifest and its source folder");
    build_command->footer(MANIFEST_HELP);
    build_command->add_option("MANIFEST", build.manifest_path, "The manifest")->capture_default_str();
    build_command->add_option("-o,--output", build.output_path, "The installer to write")->required();
    build_command->add_option("--stub", build.stub_path, "The installer stub (default: caskerel-stub.exe beside caskerel)");
    build_command->add_option("--source", build.source, "The folder to install, instead of the manifest's source");
    // One pattern an option, so that a pattern never swallows the MANIFEST after it.
    build_command
        ->add_option("--exclude", build.excludes,
                     "Leave out what PATTERN matches, besides the manifest's exclude list (repeatable)")
        ->type_name("PATTERN")
        ->allow_extra_args(false);
    for (const auto& field : HEADER_FIELDS<std::optional<std::string>>) {
        std::string option = "--" + std::string(field.name);
        std::replace(option.begin(), option.end(), '_', '-');
        build_command->add_option(option, build.header.*field.member,
                                  "Instead of the manifest's " + std::string(field.name));
    }
    build_command->add_option("--code-page", build.code_page, "Instead of the manifest's code_page");
    build_command->add_option("--block-size", build.block_size, "bzip2 block size in units of 100 KB")
        ->check(CLI::Range(1, 9))
        ->capture_default_str();
    build_command->add_option("-j,--jobs", build.jobs, "Threads that compress side by side (default: the number of cores)")
        ->check(CLI::Range(1u, MAX_JOBS));
    build_command->add_flag("--no-uninstaller", build.no_uninstaller, "Leave out the uninstaller, __uninst.exe");

    std::string init_folder = ".";
    CLI::App* init_command = app.add_subcommand("init", "Write a commented caskerel.toml for a folder of files");
    init_command->add_option("DIR", init_folder, "The folder: the product's files")->capture_default_str();

    std::string installer_path, destination, log_path;
    unsigned code_page = CodePage::DEFAULT_NUMBER;
    CLI::App* list_command = app.add_subcommand("list", "Show an installer's header, shortcuts and files");
    CLI::App* extract_command = app.add_subcommand("extract", "Unpack an installer's files into a folder");
    CLI::App* verify_command = app.add_subcommand("verify", "Check an installer thoroughly, writing nothing");
    for (CLI::App* command : {list_command, extract_command, verify_command}) {
        command->add_option("INSTALLER", installer_path, "The installer (setup.exe)")->required();
        add_code_page_option(*command, code_page, "the installer's strings and names",
                             "the one the installer names, else " + std::to_string(UNNAMED_CODE_PAGE));
    }
    extract_command->add_option("DIR", destination, "The folder to unpack into")->required();
    CLI::App* log_command = app.add_subcommand("log", "Show an uninstall log (__uninst.dat), one entry a line");
    log_command->add_option("LOG", log_path, "The uninstall log")->required();
    add_code_page_option(*log_command, code_page, "the installation's paths", std::to_string(code_page));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error);
        fprintf(stderr, "caskerel: %s\nTry 'caskerel --help'.\n", error.what());
        return EXIT_USAGE;
    }

    Reporter reporter(quiet ? Verbosity::QUIET : verbose ? Verbosity::VERBOSE : Verbosity::NORMAL);
    try {
        if (*build_command) {
            run_build(build, reporter);
        } else if (*init_command) {
            run_init(init_folder, reporter);
        } else if (*log_command) {
            run_log(log_path, require_code_page(code_page, EXIT_USAGE, "--code-page"));
        } else {
            CodePage read_code_page = app.get_subcommands()[0]->count("--code-page")
                                          ? require_code_page(code_page, EXIT_USAGE, "--code-page")
                                          : require_code_page(installer_code_page(installer_path), EXIT_BAD_DATA,
                                                              installer_path);
            if (*list_command) run_list(installer_path, read_code_page);
            if (*extract_command) run_extract(installer_path, destination, read_code_page, reporter);
            if (*verify_command) run_verify(installer_path, read_code_page, reporter);
        }
    } catch (const CommandError& error) {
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
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "caskerel: standard output: write error\n");
        return EXIT_BAD_DATA;
    }
    return EXIT_OK;
}
