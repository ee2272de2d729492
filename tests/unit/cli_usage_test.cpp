// The command line: help, version, usage errors, and the progress bar that only a terminal sees.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <sstream>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace {

// Help in caskerel's own words, none of the option library's notation.
void expect_plain_words(const std::string& help) {
    // These are fragments of generated option notation, such as type names, requirement tags and
    // default values. Any of them appearing in a help text fails the test and prints that help.
    for (const char* notation : {"REQUIRED", "Excludes", "Needs", "TEXT=", "INT", " in [", "=caskerel", "=.", "{false}"})
        EXPECT_EQ(help.find(notation), std::string::npos) << notation << " in\n" << help;
}

TEST(Usage, HelpForTheCommandAndEverySubcommand) {
    // Each subcommand's help must exit with 0, contain "Usage: caskerel <subcommand>", and be free
    // of the notation above.
    for (const char* command : {"init", "build", "list", "extract", "verify", "log"}) {
        CommandResult result = run_caskerel({command, "--help"});
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_NE(result.out.find(std::string("Usage: caskerel ") + command), std::string::npos) << result.out;
        expect_plain_words(result.out);
    }
    CommandResult result = run_caskerel({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("Subcommands:"), std::string::npos);
    // The whole line is compared, including its padding. Renaming an option or changing the column
    // width of the help breaks this expectation.
    EXPECT_NE(result.out.find("-q,--quiet                  Print errors only: no progress, no summary (not with -v)"),
              std::string::npos)
        << result.out;
    expect_plain_words(result.out);
}

TEST(Usage, Version) {
    CommandResult result = run_caskerel({"--version"});
    EXPECT_EQ(result.status, 0);
    // CASKEREL_VERSION is a string literal joined to "caskerel " at compile time.
    EXPECT_EQ(result.out, "caskerel " CASKEREL_VERSION "\n");
}

// Each key that the help of build explains (the manifest's, "  product_name   required: ...") has
// an option of its name.
TEST(Usage, BuildHasAnOptionForEveryManifestKey) {
    CommandResult help = run_caskerel({"build", "--help"});
    ASSERT_EQ(help.status, 0);
    // The pattern is two spaces of indent, a lower-case name optionally inside [[ ]], then two or
    // more spaces and text. For "  product_name   required: ...", match[2] is "product_name".
    std::regex key_line(R"(^  (\[\[)?([a-z_]+)(\]\])? {2,}\S)");
    std::vector<std::string> keys;
    // Only lines after the manifest heading are searched, so the option lines above it never count
    // as keys.
    std::istringstream lines(help.out.substr(help.out.find("The manifest, caskerel.toml")));
    for (std::string line; std::getline(lines, line);)
        if (std::smatch match; std::regex_search(line, match, key_line)) keys.push_back(match[2]);
    // The count guards the pattern itself: if it stopped matching, the loop below would check
    // nothing.
    EXPECT_EQ(keys.size(), 12u) << help.out;
    for (std::string key : keys) {
        // The key product_name must appear as "--product-name" followed by a space or a comma. The
        // leading whitespace keeps a longer option ending in the same words from matching.
        std::replace(key.begin(), key.end(), '_', '-');
        EXPECT_TRUE(std::regex_search(help.out, std::regex("\\s--" + key + "[ ,]"))) << key << " in\n" << help.out;
    }
}

class UsageErrorTest : public testing::TestWithParam<std::vector<std::string>> {};

// Every usage error exits with 1, writes "caskerel: ..." ending in the hint to standard error, and
// writes nothing to standard output.
TEST_P(UsageErrorTest, ExitsWithStatusOne) {
    CommandResult result = run_caskerel(GetParam());
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("caskerel: ")) << result.err;
    EXPECT_TRUE(result.err.ends_with("Try 'caskerel --help'.\n")) << result.err;
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrorTest,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"unpack", "setup.exe"},
                    std::vector<std::string>{"build", "caskerel.toml"},
                    std::vector<std::string>{"build", "-o", "setup.exe", "--frobnicate"},
                    std::vector<std::string>{"build", "-o", "setup.exe", "--block-size", "10"},
                    std::vector<std::string>{"build", "-o", "setup.exe", "-j", "0"},
                    std::vector<std::string>{"list"}, std::vector<std::string>{"extract", "setup.exe"},
                    std::vector<std::string>{"verify", "setup.exe", "--code-page", "west"},
                    std::vector<std::string>{"-q", "-v", "verify", "setup.exe"},
                    std::vector<std::string>{"-q", "verify", "setup.exe", "-v"},
                    // --version goes alone, and no subcommand takes it for caskerel's own: none
                    // may end with status 0 having done nothing.
                    std::vector<std::string>{"--version", "build", "-o", "setup.exe"},
                    std::vector<std::string>{"list", "setup.exe", "--version"},
                    std::vector<std::string>{"verify", "--version", "setup.exe"},
                    std::vector<std::string>{"build", "-o", "setup.exe", "--version"}));

// Runs caskerel with all three standard streams on a pseudo-terminal and returns what the
// terminal received.
std::string run_on_terminal(const std::vector<std::string>& arguments) {
    // execv takes char* but does not change the strings. They stay alive in `arguments` until the
    // child replaces itself.
    std::vector<char*> argv{const_cast<char*>(CASKEREL_PROGRAM)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int terminal;
    // forkpty makes the pseudo-terminal the child's standard input, output and error, and hands
    // the parent its other end in `terminal`.
    pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execv(argv[0], argv.data());
        // If execv fails, the child leaves at once with 127. It does not return into the copy of
        // the test runner.
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    // Reading goes on through interrupted reads and stops at end of file or any other error. On
    // Linux the master end reports EIO once the child has closed the terminal.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0) shown.append(buffer, size_t(got));
    close(terminal);
    // The child is reaped so that it leaves no zombie. Its status is not checked here; only the
    // output matters.
    waitpid(child, nullptr, 0);
    return shown;
}

class ProgressTest : public CliTest {
protected:
    void SetUp() override {
        // 2 << 20 is 2097152 bytes. The bar prints that total as "2.0 MiB" for all three commands.
        write_tree(source, {{"data.bin", incompressible_bytes(2 << 20)}});
        write_manifest();
    }
};

TEST_F(ProgressTest, DrawnOnATerminalWithBytesAndRate) {
    for (const std::string& shown :
         {run_on_terminal({"build", manifest, "-o", installer}), run_on_terminal({"verify", installer}),
          run_on_terminal({"extract", installer, dir / "out"})}) {
        // A carriage return followed by "[" is the bar being redrawn at the start of the line.
        EXPECT_NE(shown.find("\r["), std::string::npos) << shown;
        EXPECT_NE(shown.find(" / 2.0 MiB "), std::string::npos) << shown;
        EXPECT_NE(shown.find("/s"), std::string::npos) << shown;
        // The bar is gone before the summary line.
        EXPECT_NE(shown.find("\r\033[K" + dir.path()), std::string::npos) << shown;
    }
}

TEST_F(ProgressTest, NeitherOnAPipeNorWhenQuiet) {
    // build() runs over pipes, so no carriage return reaches standard output and standard error
    // stays empty.
    CommandResult piped = build();
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out.find('\r'), std::string::npos);
    // -q silences the terminal completely, whether it stands before the subcommand or after it.
    EXPECT_EQ(run_on_terminal({"-q", "verify", installer}), "");
    EXPECT_EQ(run_on_terminal({"extract", "-q", installer, dir / "out"}), "");
}

}  // namespace
