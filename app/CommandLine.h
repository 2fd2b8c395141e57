#pragma once
// The command line of tarnvale: options, their checks and --help.
//
// Every option is checked before the game starts and a bad one stops it with
// a short message and exit code 2. Checks come from `tv::cli` so each option
// says what it wants in the same words:
//
//     cli.add_option("--levels", opt.levels, "stop after this many level endings")
//         ->transform(tv::cli::Integer(1, 100000));
//     cli.add_option("--report", opt.report, "...")->check(tv::cli::FileName());
//
// Add new options in AddOptions (CommandLine.cpp), next to their neighbours.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Runner.h"

namespace tv {

namespace cli {
// A decimal number from `lo` to `hi` (no nan, no infinity). Messages quote what
// was typed, cut short when long: "'1e999' is not a number from 0 to 86400".
CLI::Validator Number(double lo, double hi);
// A whole number from `lo` to `hi`, in decimal ("010" is ten). It hands the
// option its digits without leading zeros, so add it with ->transform, not
// ->check (the parser itself would read "010" as octal).
CLI::Validator Integer(int64_t lo, int64_t hi);
// A whole number from 0 to 2^64 - 1, in decimal; ->transform too.
CLI::Validator Seed();
// One of `names`: "'x' is not one of a, b or c".
CLI::Validator OneOf(std::vector<std::string> names);
// A non-empty path of a file to write.
CLI::Validator FileName();
// A non-empty path of a folder.
CLI::Validator Folder();
}  // namespace cli

// Declares every option of the game on `app`, bound to `opt`.
void AddOptions(CLI::App& app, RunOptions& opt);

// Parses argv into `opt`. Returns -1 when the game should run, otherwise the
// exit code: 0 after --help, 2 after a bad command line (its message is on
// stderr, followed by a pointer to --help).
int ParseCommandLine(int argc, const char* const* argv, RunOptions& opt);

// The web page's address as a command line: "?autoplay=1&levels=3&seed=7"
// appends --autoplay --levels 3 --seed 7 to `args`, for ParseCommandLine to
// check like typed options. Names are the long options without "--"; a
// switch takes nothing or 1, true, yes, on (given) or 0, false, no, off (left
// out). False with a message for a name that is no option, a switch given
// another value, a broken %-escape, or an option a page cannot use (it
// writes or reads files, or runs without a window).
bool QueryArguments(std::string_view query, std::vector<std::string>& args, std::string* error);

}  // namespace tv
