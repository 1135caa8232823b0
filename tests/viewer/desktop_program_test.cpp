// The viewer inside a desktop, as a user meets it: the real binary under its own X server, driven by real
// key events (xdotool). O runs a stand-in for the desktop's file chooser (a zenity on PATH that answers
// what the test wrote for it, as a user would choose or cancel); the clipboard is the real one, through the
// real xclip; the window's title is read back with xdotool. Positions come back through C's FEN lines.
#include "support/gametext.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xserver.h"

#include "pgn/pgnextract.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kFixtures = QUILLMOOR_FIXTURE_DIR "/pgn";
// What the test waits for comes within a second or two; this is only how long it waits before it gives up.
constexpr auto kWait = std::chrono::seconds(8);

const std::string kViewerGameTitle =
    "Quillmoor \u2014 White, Wanda \u2013 Black, Boris (Castling, en passant and promotion)";

// A file whose first game cannot be played: a king's move into check.
const std::string kIllegalGame =
    "[Event \"Broken\"]\n[White \"Ill, Ida\"]\n[Black \"Legal, Lee\"]\n[Result \"*\"]\n\n1. e4 e5 2. Ke3 *\n";

bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

PgnGame FirstGame(const std::string& text)
{
    std::vector<PgnGame> games;
    std::string error;
    EXPECT_TRUE(ExtractPgnGames(text, "expected.pgn", games, error)) << error;
    return games.empty() ? PgnGame() : games[0];
}

// The viewer on viewer-game.pgn, paused, with a stand-in zenity first on PATH and no session bus (so no
// portal). The stand-in prints the file `choice` names and ends with the status in `status`. With `bare`,
// PATH is the stand-ins' folder alone, without zenity: a machine without the desktop's programs.
class DesktopSession {
public:
    explicit DesktopSession(bool bare = false)
        : viewer({QUILLMOOR_BINARY, kFixtures + "/viewer-game.pgn"}, folder.path + "/run",
                 WithCrashTrace(
                     {x.DisplayEnv(),
                      "PATH=" + folder.path + "/bin" + (bare ? "" : std::string(":") + std::getenv("PATH")),
                      "DBUS_SESSION_BUS_ADDRESS="}))
    {
        if (bare)
            std::remove((folder.path + "/bin/zenity").c_str());
        window = x.WaitForWindow("Quillmoor");
        EXPECT_FALSE(window.empty()) << "no window titled Quillmoor";
        Keys("space");
    }

    static std::string MakeFolders(const std::string& path)
    {
        mkdir((path + "/bin").c_str(), 0700);
        mkdir((path + "/run").c_str(), 0700);
        WriteFile(path + "/bin/zenity", "#!/bin/sh\necho ran >> '" + path + "/asked'\ncat '" + path +
                                            "/choice'\nexit $(cat '" + path + "/status')\n");
        chmod((path + "/bin/zenity").c_str(), 0700);
        return path;
    }

    void Keys(const std::string& keys) { x.Run("xdotool windowfocus " + window + " key --delay 100 " + keys); }
    std::string Title() const { return x.Run("xdotool getwindowname " + window); }
    // The FEN that C prints after `keys`, once it comes.
    std::string FenAfter(const std::string& keys)
    {
        const size_t before = FenLines(viewer.OutputSoFar()).size();
        Keys(keys + " c");
        std::vector<std::string> lines;
        WaitUntil([&] { return (lines = FenLines(viewer.OutputSoFar())).size() > before; });
        return lines.size() > before ? lines.back() : "";
    }
    std::string Clipboard() const { return x.Run("xclip -o -selection clipboard"); }
    void PutOnClipboard(const std::string& text)
    {
        WriteFile(folder.path + "/clip", text);
        // xclip stays as the selection's owner: its output must not hold the shell's pipe. It takes the
        // selection only once it has gone to the background, and so may the xclip of the viewer's last C:
        // the text is put again until it is there and stays there.
        const auto clipboard = [&] {
            x.Run("xclip -o -selection clipboard > '" + folder.path + "/clip-now' 2>/dev/null");
            return ReadFile(folder.path + "/clip-now");
        };
        WaitUntil([&] {
            if (clipboard() != text) {
                x.Run("xclip -selection clipboard -i < '" + folder.path + "/clip' > /dev/null");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return clipboard() == text;
        });
    }
    // The chooser's answer for the next O: the path printed and the exit status; true once it ran.
    bool ChooseWithO(const std::string& path, int status)
    {
        WriteFile(folder.path + "/choice", path.empty() ? "" : path + "\n");
        WriteFile(folder.path + "/status", std::to_string(status) + "\n");
        const size_t asked = ReadFile(folder.path + "/asked").size();
        Keys("o");
        return WaitUntil([&] { return ReadFile(folder.path + "/asked").size() > asked; });
    }
    // From now on the chooser and the paste's xclip never answer: each notes its process id in `hung`
    // and sleeps. (Copying keeps the real xclip, which is meant to outlive the viewer.)
    void HangTheDesktopsPrograms()
    {
        const std::string note = "echo $$ >> '" + folder.path + "/hung'\nexec sleep 600\n";
        WriteFile(folder.path + "/bin/zenity", "#!/bin/sh\n" + note);
        WriteFile(folder.path + "/bin/xclip", "#!/bin/sh\ncase \" $* \" in *\" -o \"*) " + note +
                                                  ";; esac\nexec " + Shell("command -v xclip") + " \"$@\"\n");
        chmod((folder.path + "/bin/zenity").c_str(), 0700);
        chmod((folder.path + "/bin/xclip").c_str(), 0700);
    }
    std::string Folder() const { return folder.path; }
    ProcessResult Quit()
    {
        Keys("Escape");
        return viewer.Wait(10);
    }

private:
    XServer x;
    const ScopedTempDir folder{"quillmoor-desktop"};
    const std::string made = MakeFolders(folder.path);
    RunningProcess viewer;
    std::string window;
};

// The chooser cancelled, then a file whose game is illegal: the game and the title stay, the error is said;
// then a file chosen: its first game at its start, in place, named in the title; N walks that file.
TEST(DesktopProgramTest, OOpensTheChosenFileInPlace)
{
    DesktopSession session;
    const std::string start = session.FenAfter("Home");
    EXPECT_EQ(session.Title(), kViewerGameTitle);

    ASSERT_TRUE(session.ChooseWithO("", 1)) << "the chooser did not run";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(session.Title(), kViewerGameTitle);
    const std::string fifth = session.FenAfter("Right Right Right Right Right");
    EXPECT_NE(fifth, start);

    const std::string illegal = session.Folder() + "/broken.pgn";
    WriteFile(illegal, kIllegalGame);
    ASSERT_TRUE(session.ChooseWithO(illegal, 0)) << "the chooser did not run";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(session.Title(), kViewerGameTitle);
    EXPECT_EQ(session.FenAfter(""), fifth) << "the game shown changed";

    const std::string chosen = kFixtures + "/set-up-position.pgn";
    ASSERT_TRUE(session.ChooseWithO(chosen, 0)) << "the chooser did not run";
    const std::string title = "Quillmoor \u2014 White, Wanda \u2013 Black, Boris (From a set-up position)";
    EXPECT_TRUE(WaitUntil([&] { return session.Title() == title; })) << session.Title();
    EXPECT_EQ(session.FenAfter("Home"), FirstGame(ReadFile(chosen)).StartFen());

    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("Ke3"), std::string::npos) << "no word of the illegal move: " << result.err;
}

// C puts the FEN on the clipboard, Shift+C the game; Ctrl+V views a PGN game, a FEN, and refuses the rest.
TEST(DesktopProgramTest, TheClipboardCarriesPositionsAndGames)
{
    DesktopSession session;
    const std::string fen = session.FenAfter("Right Right Right");
    EXPECT_TRUE(WaitUntil([&] { return session.Clipboard() == fen; })) << session.Clipboard();

    session.Keys("shift+c");
    const PgnGame file = FirstGame(ReadFile(kFixtures + "/viewer-game.pgn"));
    EXPECT_TRUE(WaitUntil([&] { return session.Clipboard().find("[Event") != std::string::npos; }));
    const PgnGame copied = FirstGame(session.Clipboard());
    ASSERT_EQ(copied.plies.size(), file.plies.size());
    EXPECT_EQ(copied.tags, file.tags);
    EXPECT_EQ(copied.FenAfter(copied.plies.size()), file.FenAfter(file.plies.size()));

    const std::string pasted =
        "[Event \"Pasted\"]\n[White \"Paste, Pia\"]\n[Black \"Clip, Cy\"]\n[Result \"*\"]\n\n"
        "1. d4 Nf6 2. c4 e6 3. Nc3 Bb4 *\n";
    session.PutOnClipboard(pasted);
    session.Keys("ctrl+v");
    EXPECT_TRUE(WaitUntil([&] {
        return session.Title() == "Quillmoor \u2014 Paste, Pia \u2013 Clip, Cy (Pasted)";
    })) << session.Title();
    const PgnGame pastedGame = FirstGame(pasted);
    EXPECT_EQ(session.FenAfter("End"), pastedGame.FenAfter(pastedGame.plies.size()));

    const std::string position = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    // C, which asks for the FEN, also copies it: a C that comes before the paste has read the clipboard
    // takes its place, and the paste is made again.
    EXPECT_TRUE(WaitUntil([&] {
        session.PutOnClipboard(position + "\n");
        session.Keys("ctrl+v");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return session.FenAfter("") == position;
    }));

    session.PutOnClipboard("not a game, not a position\n");
    session.Keys("ctrl+v");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(session.FenAfter(""), position) << "the position shown changed";

    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("neither a PGN game nor a FEN"), std::string::npos) << result.err;
}

// A chooser and a paste that never answer hold nothing up: the keys (a second O among them) still step
// the game, ESC ends the viewer at once, and the two programs end with it.
TEST(DesktopProgramTest, ProgramsThatNeverAnswerHoldNothingUp)
{
    DesktopSession session;
    const std::string start = session.FenAfter("Home");
    session.HangTheDesktopsPrograms();
    session.Keys("o ctrl+v");
    const std::string hung = session.Folder() + "/hung";
    ASSERT_TRUE(WaitUntil([&] {
        const std::string pids = ReadFile(hung);
        return std::count(pids.begin(), pids.end(), '\n') == 2;
    })) << ReadFile(hung);
    const std::string stepped = session.FenAfter("o Right Right");
    EXPECT_NE(stepped, start);
    EXPECT_NE(stepped, "") << "the keys were not answered";

    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::istringstream pids(ReadFile(hung));
    for (int pid = 0; pids >> pid;)
        EXPECT_TRUE(WaitUntil([pid] { return !ProcessAlive(pid); }))
            << "process " << pid << " outlived the viewer";
}

// Without zenity or xclip, O and C say which Debian package to install, and the game stays.
TEST(DesktopProgramTest, WithoutTheDesktopsProgramsACaptionSaysWhatToInstall)
{
    DesktopSession session(true);
    session.Keys("o");
    const std::string fen = session.FenAfter("Right");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(session.Title(), kViewerGameTitle);
    const ProcessResult result = session.Quit();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_FALSE(fen.empty());
    EXPECT_NE(result.err.find("install zenity (Debian package zenity)"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("install xclip (Debian package xclip)"), std::string::npos) << result.err;
}

}  // namespace
