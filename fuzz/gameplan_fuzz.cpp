// Fuzz target: arbitrary bytes as the game plan, played frame by frame by the hub's Update on the
// starting position of small fixture models. Uses the hub, the scene objects and the test fixtures.
//
// Beside "no crash" it checks the playback's two promises after every frame: a frame makes at most one
// read attempt (none while a piece glides), and every visible piece stands on its starting square or on
// a square that a move read so far named as a target.
#include "app/chessscene.h"
#include "chess/object3d.h"
#include "support/playbackboard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

// A low rate keeps a glide across the board to a few dozen frames; the cap bounds a hostile plan.
constexpr float kFramesPerSecond = 5.0f;
constexpr int kMaxFrames = 5000;

PlaybackBoard* board = nullptr;
std::vector<C3DObject> startingPieces;  // white list, then black list

std::vector<C3DObject*> AllPieces()
{
    std::vector<C3DObject*> pieces(board->scene.whitePieces.begin(), board->scene.whitePieces.end());
    pieces.insert(pieces.end(), board->scene.blackPieces.begin(), board->scene.blackPieces.end());
    return pieces;
}

bool AnyGlides()
{
    for (const C3DObject* piece : AllPieces())
        if (piece->IsVisible() && piece->IsMoving() && !piece->IsCapturing())
            return true;
    return false;
}

void Fail(const char* what, int frame)
{
    std::fprintf(stderr, "gameplan fuzz: %s in frame %d\n", what, frame);
    std::abort();
}

struct Attempt {
    long consumed = 0;  // bytes one read attempt takes from this offset
    bool isMove = false;
    int row = 0;
    char column = 0;
};

// What the hub's one read attempt does on the rest of the plan, found on a stream of its own.
Attempt OneAttempt(const uint8_t* data, size_t size, long offset)
{
    Attempt attempt;
    if (size_t(offset) >= size)
        return attempt;
    FILE* rest = fmemopen(const_cast<uint8_t*>(data + offset), size - size_t(offset), "r");
    char startColumn = 0, stopColumn = 0;
    int startRow = 0, stopRow = 0;
    attempt.isMove = std::fscanf(rest, "%c%i %c%i", &startColumn, &startRow, &stopColumn, &stopRow) == 4;
    attempt.consumed = std::ftell(rest);
    attempt.row = stopRow;
    attempt.column = stopColumn;
    std::fclose(rest);
    return attempt;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    board = new PlaybackBoard("");
    for (C3DObject* piece : AllPieces())
        startingPieces.push_back(*piece);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CChessScene& scene = board->scene;
    const std::vector<C3DObject*> pieces = AllPieces();
    std::set<std::pair<int, char>> allowed;
    for (size_t i = 0; i < pieces.size(); ++i) {
        *pieces[i] = startingPieces[i];
        allowed.insert({pieces[i]->GetRow(), pieces[i]->GetColumn()});
    }
    scene.movingPiece = nullptr;
    scene.capturedPiece = nullptr;

    // fmemopen refuses an empty buffer; one byte past the end is never read.
    static const uint8_t empty[1] = {0};
    if (scene.gamePlan)
        std::fclose(scene.gamePlan);
    scene.gamePlan = fmemopen(const_cast<uint8_t*>(size ? data : empty), size ? size : 1, "r");
    if (size == 0)
        std::fgetc(scene.gamePlan);

    for (int frame = 0; frame < kMaxFrames && !scene.IsPlaybackOver(); ++frame) {
        const long before = std::ftell(scene.gamePlan);
        const bool glides = AnyGlides();
        const Attempt expected = glides ? Attempt() : OneAttempt(data, size, before);
        scene.Update(kFramesPerSecond);
        const long consumed = std::ftell(scene.gamePlan) - before;
        if (glides && consumed != 0)
            Fail("a read while a piece glides", frame);
        if (!glides && consumed != expected.consumed)
            Fail("not exactly one read attempt", frame);
        if (expected.isMove)
            allowed.insert({expected.row, expected.column});
        for (const C3DObject* piece : pieces)
            if (piece->IsVisible() && allowed.count({piece->GetRow(), piece->GetColumn()}) == 0)
                Fail("a piece on a square no move named", frame);
    }
    std::fclose(scene.gamePlan);
    scene.gamePlan = nullptr;
    return 0;
}
