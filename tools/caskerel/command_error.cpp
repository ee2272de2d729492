/*
 * A CommandError's message is its first problem as "where: what"; a ProblemList throws everything
 * it gathered in one CommandError.
 */
#include "tools/caskerel/command_error.h"

CommandError::CommandError(ExitStatus status, std::vector<Problem> problems)
    : std::runtime_error(problems.empty() ? std::string() : problems.front().where + ": " + problems.front().what),
      status_(status),
      problems_(std::move(problems)) {}

void ProblemList::throw_if_any(ExitStatus status) const {
    if (!problems_.empty()) throw CommandError(status, problems_);
}
