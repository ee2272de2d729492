// Errors of the caskerel command, mapped to exit statuses once, in main.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

enum ExitStatus {
    EXIT_OK = 0,
    EXIT_USAGE = 1,     // the command line is wrong
    EXIT_BAD_DATA = 2,  // an input is unfit or damaged, or the output cannot be written
};

// One thing wrong, and where: a file, a file and a field, or a path inside a tree.
struct Problem {
    std::string where;
    std::string what;
};

// Ends the command. It carries every problem found, so that a refused build names all of them
// at once instead of one per run.
class CommandError : public std::runtime_error {
public:
    CommandError(ExitStatus status, std::vector<Problem> problems);
    CommandError(ExitStatus status, std::string where, std::string what)
        : CommandError(status, {{std::move(where), std::move(what)}}) {}

    ExitStatus status() const { return status_; }
    const std::vector<Problem>& problems() const { return problems_; }

private:
    ExitStatus status_;
    std::vector<Problem> problems_;
};

// Gathers the problems of a check that goes on after the first one.
class ProblemList {
public:
    void add(std::string where, std::string what) { problems_.push_back({std::move(where), std::move(what)}); }
    // Throws a CommandError with everything gathered, if anything was.
    void throw_if_any(ExitStatus status) const;

private:
    std::vector<Problem> problems_;
};
