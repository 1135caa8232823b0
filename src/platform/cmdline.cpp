// The shared options and usage messages of every program. Uses getopt_long's tables; owns no state.
#include "platform/cmdline.h"

#include "platform/printable.h"
#include "platform/version.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only the first synopsis line is printed: "%.*s" limits printf to `length` characters, with no
// copy, giving e.g. "usage: ...  (see NAME --help)".
void PrintUsageHint(const ProgramHelp& help)
{
    const char* end = std::strchr(help.synopsis, '\n');
    const int length = end ? static_cast<int>(end - help.synopsis) : static_cast<int>(std::strlen(help.synopsis));
    std::fprintf(stderr, "%.*s  (see %s --help)\n", length, help.synopsis, help.name);
}

}  // namespace

std::string ShortOptions(const char* own)
{
    // The own letters follow the shared ones: ShortOptions("g:o:") gives "hVg:o:".
    return std::string("hV") + own;
}

std::vector<option> LongOptions(std::initializer_list<option> own)
{
    std::vector<option> table(own);
    table.push_back({"help", no_argument, nullptr, 'h'});
    table.push_back({"version", no_argument, nullptr, 'V'});
    // getopt_long requires this all-zero row to end the table.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

int HandleSharedOption(int opt, const ProgramHelp& help)
{
    switch (opt) {
    case 'h':
        std::fputs(help.synopsis, stdout);
        std::fputs(help.details, stdout);
        return 0;
    case 'V': std::printf("%s %s\n", help.name, QUILLMOOR_VERSION); return 0;
    case '?':
    case ':':
        // getopt_long returns '?' for an unknown option and ':' for a missing argument only when
        // the short-option string starts with ':'.
        PrintUsageHint(help);  // getopt has already said what was wrong
        return kExitUsage;
    default: return -1;
    }
}

int ParseOnlyOperand(int argc, char** argv, const ProgramHelp& help, const char* what, std::string& operand)
{
    const std::vector<option> table = LongOptions({});
    // Any option is --help, --version or a usage error.
    const int opt = getopt_long(argc, argv, "hV", table.data(), nullptr);
    // With no own options, getopt_long can only return 'h', 'V' or '?' here, so this function
    // returns -1 only once `operand` is set.
    if (opt != -1)
        return HandleSharedOption(opt, help);
    if (argc - optind != 1)
        return UsageError(help, what);
    operand = argv[optind];
    return -1;
}

int UsageError(const ProgramHelp& help, const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n", help.name, PrintableText(problem).c_str());
    PrintUsageHint(help);
    return kExitUsage;
}

bool IsPathArgument(const char* text)
{
    return text && text[0] != '\0' && text[0] != '-';
}

bool ParseNumber(const char* text, long min, long max, long& value)
{
    // strtol would accept leading white space and a sign (" 5", "-3", "+3"), so the first
    // character must be a digit.
    if (!text || *text < '0' || *text > '9')  // no sign, no white space
        return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // errno catches a number out of long's range, *end catches trailing text such as "12x", and
    // then the min and max bounds are checked.
    if (errno != 0 || *end != '\0' || number < min || number > max)
        return false;
    value = number;
    return true;
}
