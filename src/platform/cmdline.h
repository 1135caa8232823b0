// The command-line conventions every program of the project follows: --help prints the usage on standard
// output (exit 0), --version prints "NAME VERSION" (exit 0), and an unknown option or a missing argument
// gets getopt's own line plus the usage line on standard error (exit 2). Each program keeps its own
// getopt_long loop; this only owns the shared options and messages.
#pragma once

#include <getopt.h>

#include <initializer_list>
#include <string>
#include <vector>

constexpr int kExitUsage = 2;

// What a program says about itself.
struct ProgramHelp {
    const char* name;      // "quillmoor-pgn"
    const char* synopsis;  // "usage: ..." line(s), each ending in '\n'; the first is the hint on errors
    const char* details;   // the rest of --help: what it does and the options, each line ending in '\n'
};

// The short options every program has ("hV") before the program's own, e.g. ShortOptions("g:o:").
std::string ShortOptions(const char* own);

// The long-option table for getopt_long: the program's own rows, then --help ('h') and --version ('V'),
// then the terminating row.
std::vector<option> LongOptions(std::initializer_list<option> own);

// For each value getopt_long returns: -1 when it is one of the program's own options, otherwise the exit
// status to return at once (0 after --help or --version, 2 after getopt's complaint about '?' or ':').
int HandleSharedOption(int opt, const ProgramHelp& help);

// The whole command line of a program with no options of its own and one operand, such as the file or
// folder it writes: -1 with `operand` set, or the exit status to return at once. `what` names the
// operand for the usage error, e.g. "give one output folder".
int ParseOnlyOperand(int argc, char** argv, const ProgramHelp& help, const char* what, std::string& operand);

// A usage problem the program finds itself (a wrong value, a missing file name): "NAME: problem" and the
// usage line on standard error. Returns 2, the status to exit with.
int UsageError(const ProgramHelp& help, const std::string& problem);

// getopt_long takes the word after an option that needs a value whatever it is, even "--help": a file
// or folder given that way must not begin with '-' (./-name still names such a file).
bool IsPathArgument(const char* text);

// A whole decimal number from min to max, nothing before or after it.
bool ParseNumber(const char* text, long min, long max, long& value);
