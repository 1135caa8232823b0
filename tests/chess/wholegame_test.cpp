// Whole games replayed to their end at fixed frame rates: the plan written by quillmoor-pgn, the final
// position taken independently from pgn-extract's final FEN, compared square by square by piece kind.
#include "chess/object3d.h"
#include "support/playbackboard.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <unistd.h>

namespace {

struct GameCase {
    const char* name;
    std::string pgn;
    float fps;
};

void PrintTo(const GameCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.fps << " fps";
}

std::string GamePlanOf(const std::string& pgn)
{
    const ProcessResult result = RunProcess({QUILLMOOR_PGN_BINARY, pgn}, "/");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return result.out;
}

// The placement field of the FEN that pgn-extract prints after the game's last move.
std::string FinalFenOf(const std::string& pgn)
{
    const ProcessResult result = RunProcess({"/usr/games/pgn-extract", "-s", "--notags", "-F", pgn}, "/");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::smatch match;
    EXPECT_TRUE(std::regex_search(result.out, match, std::regex("\\{ \"([^ \"]+) [^\"]*\" \\}"))) << result.out;
    return match.size() > 1 ? match[1].str() : std::string();
}

class WholeGameTest : public ::testing::TestWithParam<GameCase> {};

}  // namespace

TEST_P(WholeGameTest, EndsInTheFinalPosition)
{
    const GameCase& c = GetParam();
    if (access(c.pgn.c_str(), R_OK) != 0)
        GTEST_SKIP() << c.pgn << " is not there";
    const std::string plan = GamePlanOf(c.pgn);
    const std::string fen = FinalFenOf(c.pgn);
    ASSERT_FALSE(plan.empty());
    ASSERT_FALSE(fen.empty());

    PlaybackBoard board(plan);
    // Far more frames than the game's glides take: a stalled glide shows as a game that never ends.
    const long maxFrames = static_cast<long>(3600 * c.fps);
    long frame = 0;
    for (; frame < maxFrames && !board.scene.IsPlaybackOver(); ++frame)
        board.scene.Update(c.fps);
    ASSERT_LT(frame, maxFrames) << "the replay did not finish";

    EXPECT_EQ(BoardText(board.Occupancy()), BoardText(PlaybackBoard::FromFen(fen)));
    for (const auto* pieces : {&board.scene.whitePieces, &board.scene.blackPieces})
        for (const C3DObject* piece : *pieces) {
            if (!piece->IsVisible())
                continue;
            float x = 0, z = 0;
            C3DObject::SquareToWorld(piece->GetRow(), piece->GetColumn(), x, z);
            EXPECT_EQ(piece->GetPosition().x, x) << "stands on its square's centre";
            EXPECT_EQ(piece->GetPosition().z, z) << "stands on its square's centre";
        }
}

namespace {

const std::string kDefaultGame = QUILLMOOR_SOURCE_DIR "/content/default-game.pgn";
const std::string kOpera = QUILLMOOR_FIXTURE_DIR "/chess/opera.pgn";
// Rh6xh7 takes one square straight and Rh8xh7 is read at once, while the pawn may still be shrinking.
const std::string kRecapture = QUILLMOOR_FIXTURE_DIR "/chess/recapture-one-square.pgn";

const GameCase kGames[] = {
    {"default", kDefaultGame, 60.0f}, {"default", kDefaultGame, 30.0f}, {"default", kDefaultGame, 144.0f},
    {"default", kDefaultGame, 3.0f},  {"opera", kOpera, 60.0f},         {"opera", kOpera, 3.0f},
    {"recapture", kRecapture, 30.0f}, {"recapture", kRecapture, 60.0f}, {"recapture", kRecapture, 144.0f},
    {"recapture", kRecapture, 3.0f},
};

std::string CaseName(const testing::TestParamInfo<GameCase>& info)
{
    return std::string(info.param.name) + "_" + std::to_string(static_cast<int>(info.param.fps)) + "fps";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Games, WholeGameTest, testing::ValuesIn(kGames), CaseName);
