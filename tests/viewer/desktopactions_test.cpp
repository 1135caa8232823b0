// What the viewer's desktop actions make of a file or of pasted text, through the real pgn-extract: a PGN
// text opens as a file would (N and P walk its games), a FEN as a position without moves, anything else is
// refused with a line that says why; the window's title; the paths of the portal's file URIs.
#include "platform/filechooser.h"
#include "support/paramname.h"
#include "viewer/desktopactions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One text for FenOf and the FEN it should give back; std::nullopt marks a text that is refused.
// The cases show that blank lines and spaces around one line are dropped, that placement and side
// alone are kept as they stand, and that two lines, seven ranks or a side other than w or b are
// refused.
struct FenCase {
    const char* name;
    std::string text;
    std::optional<std::string> fen;
};

class FenOfTest : public ::testing::TestWithParam<FenCase> {};

TEST_P(FenOfTest, TakesOneLineShapedLikeAFen)
{
    // FenOf returns an optional string, so a refused text compares equal only to std::nullopt.
    EXPECT_EQ(FenOf(GetParam().text), GetParam().fen);
}

const std::string kItalian = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

INSTANTIATE_TEST_SUITE_P(
    Texts, FenOfTest,
    ::testing::Values(FenCase{"whole_fen", kItalian, kItalian},
                      FenCase{"around_it_blank_lines", "\n  " + kItalian + "  \r\n", kItalian},
                      FenCase{"placement_and_side", "8/8/8/4k3/8/8/8/4K3 b", "8/8/8/4k3/8/8/8/4K3 b"},
                      FenCase{"two_lines", kItalian + "\n" + kItalian, std::nullopt},
                      FenCase{"seven_ranks", "8/8/8/4k3/8/8/4K3 w - - 0 1", std::nullopt},
                      FenCase{"no_side", "8/8/8/4k3/8/8/8/4K3 x - - 0 1", std::nullopt},
                      FenCase{"pgn_moves", "1. e4 e5 2. Nf3 *", std::nullopt},
                      FenCase{"nothing", "", std::nullopt}),
    ByName());

// One pasted text and what OpenPastedText should make of it; an empty startFen marks a refused
// text, and the test derives both `failed` and the game's presence from it.
struct PasteCase {
    const char* name;
    std::string text;
    std::string startFen;  // the game's start; "" when refused
    size_t plies;
    bool file;           // opened as a file that N and P walk
    std::string notice;  // a part of the notice
};

class PastedTextTest : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PastedTextTest, OpensAGameAPositionOrSaysWhy)
{
    const PasteCase& paste = GetParam();
    // The whole outcome comes back in one DesktopResult: the notice, whether it failed, the game,
    // its plan and, for PGN text, the file.
    const DesktopResult result = OpenPastedText(paste.text);
    EXPECT_NE(result.notice.find(paste.notice), std::string::npos) << result.notice;
    // A result is failed exactly when no game is expected, and a game is present exactly when it
    // is not failed.
    EXPECT_EQ(result.failed, paste.startFen.empty()) << result.notice;
    ASSERT_EQ(result.game.has_value(), !paste.startFen.empty()) << result.notice;
    // Only PGN text is opened as a file; a FEN gives a game with no file behind it.
    EXPECT_EQ(result.file != nullptr, paste.file);
    // Refused texts are checked only for their notice.
    if (!result.game)
        return;
    EXPECT_EQ(result.game->StartFen(), paste.startFen);
    EXPECT_EQ(result.game->plies.size(), paste.plies);
    // The plan has one entry per ply, so a FEN's plan is empty.
    EXPECT_EQ(result.plan.size(), paste.plies);
    if (result.file) {
        // Two games, because kTwoGames is the only case opened as a file and it holds two.
        EXPECT_EQ(result.file->CountGames(), 2u);
    }
}

// The two_games case starts here because its first game has no FEN tag; its moves 1. e4 e5 2. Nf3
// give the 3 plies expected.
const std::string kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string kTwoGames = "[Event \"One\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n\n"
                              "[Event \"Two\"]\n[Result \"*\"]\n\n1. d4 d5 *\n";

// A rank of ten squares is refused with a notice that names FEN, rather than the "neither a PGN
// game nor a FEN" notice that plain words get.
INSTANTIATE_TEST_SUITE_P(
    Texts, PastedTextTest,
    ::testing::Values(PasteCase{"two_games", kTwoGames, kInitial, 3, true, "the game from the clipboard"},
                      PasteCase{"fen", kItalian + "\n", kItalian, 0, false, "the position from the clipboard"},
                      PasteCase{"rank_of_ten_squares", "4k3/pppppppppp/8/8/8/8/8/4K3 w - - 0 1", "", 0, false,
                                "FEN"},
                      PasteCase{"words", "hello, this is no chess", "", 0, false, "neither a PGN game nor a FEN"},
                      PasteCase{"blank", " \n\n", "", 0, false, "no text"},
                      PasteCase{"illegal_game", "[Event \"Bad\"]\n[Result \"*\"]\n\n1. e4 e5 2. Ke3 *\n", "", 0,
                                false, "the pasted text"}),
    ByName());

TEST(OpenPgnFileTest, AFileThatCannotBeReadSaysSoInOneLine)
{
    // The same path is passed twice; the notice must name it and fit on one line.
    const DesktopResult result = OpenPgnFile("/nonexistent/games.pgn", "/nonexistent/games.pgn");
    EXPECT_TRUE(result.failed);
    EXPECT_FALSE(result.game);
    EXPECT_NE(result.notice.find("/nonexistent/games.pgn"), std::string::npos) << result.notice;
    EXPECT_EQ(result.notice.find('\n'), std::string::npos) << result.notice;
}

struct TitleCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> tags;
    std::string title;
};

class ViewerTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ViewerTitleTest, NamesTheGame)
{
    // A game with tags and no moves is enough for ViewerTitle.
    PgnGame game;
    game.tags = GetParam().tags;
    EXPECT_EQ(ViewerTitle(game), GetParam().title);
}

// The title is "Quillmoor — White – Black (Event)"; a "?" drops that part. With an unknown event
// the parentheses go; with unknown players the event stands alone. The Latin-1 byte \xE9 must come
// out as UTF-8 é, and a game with no tags gives the bare name.
INSTANTIATE_TEST_SUITE_P(
    Games, ViewerTitleTest,
    ::testing::Values(
        TitleCase{"players_and_event",
                  {{"Event", "Candidates"}, {"White", "Tal, Mikhail"}, {"Black", "Smyslov, Vassily"}},
                  "Quillmoor \u2014 Tal, Mikhail \u2013 Smyslov, Vassily (Candidates)"},
        TitleCase{
            "unknown_event", {{"Event", "?"}, {"White", "A"}, {"Black", "B"}}, "Quillmoor \u2014 A \u2013 B"},
        TitleCase{"event_alone", {{"Event", "Study"}, {"White", "?"}, {"Black", "?"}}, "Quillmoor \u2014 Study"},
        TitleCase{"latin1_name",
                  {{"White", "Andersson, Ulf"}, {"Black", "R\xE9ti, Richard"}},
                  "Quillmoor \u2014 Andersson, Ulf \u2013 R\u00e9ti, Richard"},
        TitleCase{"no_tags", {}, "Quillmoor"}),
    ByName());

struct UriCase {
    const char* name;
    std::string uri;
    std::string path;
};

class FileUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUriTest, GivesThePath)
{
    EXPECT_EQ(PathOfFileUri(GetParam().uri), GetParam().path);
}

// Percent escapes are decoded as UTF-8 (%20 to a space, %C3%A9 to é), a localhost host is dropped,
// and any scheme other than file gives an empty path.
INSTANTIATE_TEST_SUITE_P(Uris, FileUriTest,
                         ::testing::Values(UriCase{"plain", "file:///home/ann/games.pgn", "/home/ann/games.pgn"},
                                           UriCase{"escaped", "file:///home/ann/my%20games/R%C3%A9ti.pgn",
                                                   "/home/ann/my games/R\u00e9ti.pgn"},
                                           UriCase{"host", "file://localhost/tmp/a.pgn", "/tmp/a.pgn"},
                                           UriCase{"other_scheme", "https://example.org/a.pgn", ""}),
                         ByName());

}  // namespace
