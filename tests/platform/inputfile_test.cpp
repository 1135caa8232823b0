// The input-file helper on real files of every kind: what it opens, what it refuses and the line it
// gives, with a FIFO that has no writer (which must not block) and a link to /dev/zero (which never ends).
#include "platform/inputfile.h"
#include "support/paramname.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace {

struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool readable;
    std::string instead;  // with "P" standing for the path; "" for a file that merely cannot be opened
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::string WithPath(std::string text, const std::string& path)
{
    const size_t p = text.find('P');
    if (p != std::string::npos)
        text.replace(p, 1, path);
    return text;
}

class InputFileKindTest : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(InputFileKindTest, OpensOnlyRegularFilesWithinTheLimit)
{
    const Case& c = GetParam();
    ScopedTempDir dir("inputfile");
    const std::size_t limit = 16;
    const std::string path = dir.path + "/f";
    c.make(path);
    const std::string expected = WithPath(c.instead, path);

    EXPECT_EQ(DescribeUnfitInput(path.c_str(), limit), expected);
    std::string instead = "stale";
    std::string contents;
    EXPECT_EQ(ReadInputFile(path.c_str(), limit, contents, instead), c.readable);
    EXPECT_EQ(instead, expected);
    EXPECT_EQ(contents, c.readable ? ReadFile(path) : "");
    std::FILE* stream = OpenInputStream(path.c_str(), limit, instead);
    EXPECT_EQ(stream != nullptr, c.readable);
    EXPECT_EQ(instead, expected);
    if (stream) {
        // Reads block as usual once open; the descriptor is not handed to child processes.
        EXPECT_EQ(fcntl(fileno(stream), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(fileno(stream), F_GETFD) & FD_CLOEXEC, 0);
        std::fclose(stream);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InputFileKindTest,
    ::testing::Values(
        Case{"regular", [](const std::string& p) { WriteFile(p, "e2 e4\n"); }, true, ""},
        Case{"empty", [](const std::string& p) { WriteFile(p, ""); }, true, ""},
        Case{"at_the_limit", [](const std::string& p) { WriteFile(p, std::string(16, 'x')); }, true, ""},
        Case{"over_the_limit", [](const std::string& p) { WriteFile(p, std::string(17, 'x')); }, false,
             "P is larger than 16 bytes"},
        Case{"missing", [](const std::string&) {}, false, ""},
        Case{"folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, false,
             "P is a folder, not a regular file"},
        Case{"fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, false,
             "P is a FIFO (named pipe), not a regular file"},
        Case{"link_to_dev_zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
             false, "P is a character device, not a regular file"},
        Case{"link_to_a_regular_file",
             [](const std::string& p) {
                 WriteFile(p + ".target", "abc");
                 ASSERT_EQ(symlink((p + ".target").c_str(), p.c_str()), 0);
             },
             true, ""},
        Case{"socket",
             [](const std::string& p) {
                 const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
                 ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                 close(fd);
             },
             false, "P is a socket, not a regular file"}),
    ByName());

// A streaming input (a PGN file) is read once whatever it is: a file, a FIFO with a writer, a link to
// /dev/zero stopped at the limit; a folder is refused.
TEST(InputFileTest, ReadOnceTakesFilesAndPipesUpToTheLimit)
{
    ScopedTempDir dir("inputonce");
    const std::string file = dir.path + "/game.pgn";
    WriteFile(file, "1. e4 *\n");
    const std::string fifo = dir.path + "/fifo.pgn";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.path + "/zero.pgn";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string folder = dir.path + "/folder.pgn";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    RunningProcess writer({"/bin/sh", "-c", "printf '1. d4 *' > " + fifo}, dir.path);

    const struct {
        std::string path;
        bool read;
        std::string contents;
        std::string instead;
    } cases[] = {
        {file, true, "1. e4 *\n", ""},
        {fifo, true, "1. d4 *", ""},
        {zero, false, "", zero + " is larger than 64 bytes"},
        {folder, false, "", folder + " is a folder, not a file or a pipe"},
        {dir.path + "/missing.pgn", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string contents;
        std::string instead;
        EXPECT_EQ(ReadInputOnce(c.path.c_str(), 64, contents, instead), c.read) << c.path;
        EXPECT_EQ(contents, c.contents) << c.path;
        EXPECT_EQ(instead, c.instead) << c.path;
    }
    EXPECT_EQ(writer.Wait(5).exitStatus, 0);
}
