// Every program of the project on its command line: --help, --version, a refused option, and nothing
// written in the working folder by any of them.
#include "support/paramname.h"
#include "support/process.h"
#include "support/tempdir.h"

#include "platform/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ProgramCase {
    const char* name;
    const char* binary;
    const char* valueOption;   // an option that needs a value, given here without one
    const char* outputOption;  // an option naming a file or folder to write, given an option as its value
};

void PrintTo(const ProgramCase& c, std::ostream* os)
{
    *os << c.name;
}

struct CommandCase {
    std::vector<std::string> args;  // "out" stands for a file or folder the program would write
    int exitStatus;
};

class CommandLineTest : public ::testing::TestWithParam<ProgramCase> {
protected:
    // Runs in an empty folder with no display: options are handled before any window or file.
    ProcessResult Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), GetParam().binary);
        return RunProcess(args, folder.path, {"DISPLAY="});
    }
    void TearDown() override { EXPECT_EQ(Shell("ls -A " + folder.path), "") << "written in the working folder"; }

    ScopedTempDir folder{"quillmoor-cmdline"};
};

TEST_P(CommandLineTest, HelpPrintsTheUsage)
{
    const std::string usage = std::string("usage: ") + GetParam().name + " ";
    for (const char* help : {"--help", "-h"}) {
        const ProcessResult result = Run({help, "out"});
        EXPECT_EQ(result.exitStatus, 0) << help;
        EXPECT_EQ(result.out.rfind(usage, 0), 0u) << help << ": " << result.out;
        EXPECT_EQ(result.err, "") << help;
    }
}

TEST_P(CommandLineTest, VersionPrintsTheOneVersion)
{
    for (const char* version : {"--version", "-V"}) {
        const ProcessResult result = Run({version, "out"});
        EXPECT_EQ(result.exitStatus, 0) << version;
        EXPECT_EQ(result.out, std::string(GetParam().name) + " " QUILLMOOR_VERSION "\n") << version;
        EXPECT_EQ(result.err, "") << version;
    }
}

// getopt's own line (or the program's), then the usage line; status 2 before anything is opened or written.
TEST_P(CommandLineTest, RefusesAnUnknownOptionOrAMissingValue)
{
    const std::string binary = GetParam().binary;
    const std::string hint = std::string("usage: ") + GetParam().name + " ";
    std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--no-such-option", "out"}, binary + ": unrecognized option '--no-such-option'\n"},
        {{"-Q", "out"}, binary + ": invalid option -- 'Q'\n"},
        {{"--help=yes", "out"}, binary + ": option '--help' doesn't allow an argument\n"},
    };
    if (*GetParam().valueOption)
        cases.push_back({{"out", GetParam().valueOption},
                         binary + ": option '" + GetParam().valueOption + "' requires an argument\n"});
    // getopt_long would hand "--help" over as the value; the program refuses it rather than write there.
    if (*GetParam().outputOption)
        cases.push_back({{"out", GetParam().outputOption, "--help"}, std::string(GetParam().name) + ": "});
    for (const auto& [args, complaint] : cases) {
        const ProcessResult result = Run(args);
        EXPECT_EQ(result.exitStatus, 2) << args[0];
        EXPECT_EQ(result.out, "") << args[0];
        EXPECT_EQ(result.err.rfind(complaint, 0), 0u) << args[0] << ": " << result.err;
        EXPECT_EQ(result.err.substr(result.err.find('\n') + 1).rfind(hint, 0), 0u)
            << args[0] << ": " << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineTest,
    ::testing::Values(ProgramCase{"quillmoor", QUILLMOOR_BINARY, "--game", ""},
                      ProgramCase{"quillmoor-pgn", QUILLMOOR_PGN_BINARY, "--game", "--output"},
                      ProgramCase{"quillmoor-record", QUILLMOOR_RECORD_BINARY, "--fps", "--png"},
                      ProgramCase{"quillmoor-modelgen", QUILLMOOR_MODELGEN, "", ""},
                      ProgramCase{"quillmoor-contactsheet", QUILLMOOR_CONTACTSHEET_BINARY, "", ""}),
    ByName());

}  // namespace
