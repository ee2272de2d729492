/*
 * Builds the uninstaller's message texts from HeapText pieces and shows them in message boxes: the
 * question before removal, the report of an unusable log, a plain failure, and the closing report
 * with its leftovers. Each builder fills a fresh zero-initialised HeapText, passes it to show and
 * frees it. When memory ran out while building, show displays an empty error box instead of a
 * partial text.
 */
#include "uninstaller/messages.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "ui/heap_text.h"

namespace {

// A message box would outgrow the screen: the rest are counted.
constexpr size_t MAX_LEFTOVERS_NAMED = 20;

// "`name' <middle> `dir'" with a grave accent opening and an apostrophe closing each name.
void append_product_and_place(HeapText& text, const char* product, const char* middle, const char* folder) {
    // product and folder are wrapped by the outer marks, and middle carries the closing and
    // reopening marks between them.
    append(text, "`");
    append(text, product);
    append(text, middle);
    append(text, folder);
    append(text, "'");
}

int show(const HeapText& text, const char* title, UINT style) {
    // A failed text gets the error icon whatever style was asked for.
    return MessageBoxA(nullptr, text.failed ? "" : text.data, title, text.failed ? MB_ICONERROR : style);
}

// What is wrong with the log, after its name; for an entry, the text goes on after its number.
struct ProblemText {
    const char* text;
    const char* after_entry;  // null: no entry is named
};

// Each text begins with the apostrophe that closes the log name opened by report_log_problem.
// LOG_SOUND and any unlisted value end the sentence with just "'.".
ProblemText log_problem_text(LogProblem problem) {
    switch (problem) {
    case LOG_MISSING: return {"' is missing.", nullptr};
    case LOG_UNREADABLE: return {"' cannot be read.", nullptr};
    case LOG_CUT: return {"' is damaged: its last entry is cut short.", nullptr};
    case LOG_UNKNOWN_KIND: return {"' is damaged: entry ", " is of no known kind."};
    case LOG_WITHOUT_ROOT: return {"' is damaged: it does not end with the installation folder.", nullptr};
    case LOG_NOT_ABSOLUTE: return {"' is damaged: the path of entry ", " does not begin with a drive."};
    case LOG_OF_ANOTHER_FOLDER: return {"' names another installation folder than the one it lies in.", nullptr};
    case LOG_OUT_OF_MEMORY: return {"' is too large for the memory available.", nullptr};
    case LOG_SOUND: break;
    }
    return {"'.", nullptr};
}

// A refusal by the plan takes precedence: the removal result is read only when the decision is
// none of the three refusals.
const char* leftover_reason(const Leftover& leftover) {
    switch (leftover.decision) {
    case ENTRY_REFUSED_OUTSIDE: return "refused: outside the installation folder";
    case ENTRY_REFUSED_NAME: return "refused: a name that Windows reads as another";
    case ENTRY_REFUSED_WINDOWS: return "refused: in the Windows folder";
    default: break;
    }
    switch (leftover.result) {
    case REMOVAL_IN_USE: return "in use";
    case REMOVAL_NOT_EMPTY: return "holds files that were not installed";
    case REMOVAL_THROUGH_LINK: return "refused: reached through a link";
    case REMOVAL_ELSEWHERE: return "refused: the path leads elsewhere";
    case REMOVAL_WRONG_TYPE: return "not the kind of entry that was installed";
    default: return "cannot be removed";
    }
}

bool is_named(const Leftover* leftovers, const size_t* named, size_t named_count, const char* path) {
    for (size_t i = 0; i < named_count; ++i)
        if (strcmp(leftovers[named[i]].path, path) == 0) return true;
    return false;
}

// One line per leftover, each path once, up to MAX_LEFTOVERS_NAMED.
void append_leftovers(HeapText& text, const Leftover* leftovers, size_t count) {
    // named holds indices of the leftovers already written. A path that is already listed is
    // skipped before the cap is checked, and after twenty lines each further leftover adds to the
    // count; 25 distinct paths give 20 lines and "and 5 more".
    size_t named[MAX_LEFTOVERS_NAMED];
    size_t named_count = 0, more = 0;
    for (size_t i = 0; i < count; ++i) {
        if (is_named(leftovers, named, named_count, leftovers[i].path)) continue;
        if (named_count == MAX_LEFTOVERS_NAMED) {
            ++more;
            continue;
        }
        named[named_count++] = i;
        append(text, "\n");
        append(text, leftovers[i].path);
        append(text, " (");
        append(text, leftover_reason(leftovers[i]));
        append(text, ")");
    }
    if (more > 0) {
        append(text, "\nand ");
        append_number(text, more);
        append(text, " more");
    }
}

}  // namespace

bool ask_to_remove(const char* product, const char* folder) {
    HeapText text{};
    append(text, "Do you want to remove ");
    append_product_and_place(text, product, "' from `", folder);
    append(text, "?");
    // Without memory for the question nothing is asked, and nothing removed.
    bool yes = !text.failed && show(text, "Notice", MB_ICONQUESTION | MB_YESNO) == IDYES;
    free(text.data);
    return yes;
}

void report_log_problem(const char* log_path, LogProblem problem, size_t entry) {
    HeapText text{};
    append(text, "The uninstall log `");
    append(text, log_path);
    ProblemText problem_text = log_problem_text(problem);
    append(text, problem_text.text);
    if (problem_text.after_entry) {
        // entry counts from 0, so entry 0 is shown as "entry 1".
        append_number(text, entry + 1);
        append(text, problem_text.after_entry);
    }
    append(text, "\n\nNothing was removed.");
    // The box has only an OK button, so its result is ignored.
    show(text, "Setup", MB_ICONERROR);
    free(text.data);
}

// The text is shown as given, without a HeapText.
void report_failure(const char* text) { MessageBoxA(nullptr, text, "Setup", MB_ICONERROR); }

void report_removal(const char* product, const char* folder, const Leftover* leftovers, size_t count) {
    HeapText text{};
    // With no leftovers the box is titled "Notice"; otherwise it is titled "Setup" and carries the
    // error icon.
    if (count == 0) {
        append_product_and_place(text, product, "' has been removed from `", folder);
        append(text, ".");
        show(text, "Notice", MB_ICONINFORMATION);
    } else {
        append_product_and_place(text, product, "' was not removed completely from `", folder);
        append(text, ". These remain:\n");
        append_leftovers(text, leftovers, count);
        show(text, "Setup", MB_ICONERROR);
    }
    free(text.data);
}
