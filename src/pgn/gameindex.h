// A PGN file of any size, read one game at a time: the file is scanned once for where each game starts,
// the way pgn-extract splits games, and a game is read by handing pgn-extract only its bytes.
#pragma once

#include "pgn/game.h"
#include "pgn/planwriter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Finds where games start in PGN text fed to it in pieces, as pgn-extract splits them: a game starts with
// its tags, or without tags at its first move; it ends at its result, or without one where the next tags
// start. Comments (across lines too), `%` escape lines and text that holds no move are passed over; a
// word that is no move ends a game, as pgn-extract's error does, and moves after it start another.
class CGameStartScanner {
public:
    // Scans the next piece of the text, which starts at `offset` in the file; appends each game's start.
    void Feed(const char* data, size_t size, uint64_t offset, std::vector<uint64_t>& starts);
    // The text's end: its last word counts.
    void Finish(std::vector<uint64_t>& starts);

private:
    enum class Lexeme { kText, kBraceComment, kEscapeLine, kTag, kTagString };
    enum class Place { kBetweenGames, kTags, kMoves };

    void EndWord(std::vector<uint64_t>& starts);
    void StartGame(uint64_t at, Place place, std::vector<uint64_t>& starts);

    Lexeme lexeme = Lexeme::kText;
    Place place = Place::kBetweenGames;
    bool lineStart = true;
    bool escaped = false;  // a backslash just before, in a tag's string
    // Between games, where a game that starts with a move number or a comment would start; none: UINT64_MAX.
    uint64_t pendingStart = UINT64_MAX;
    // The word being read: its start, length and first characters.
    uint64_t wordStart = 0;
    size_t wordLength = 0;
    char word[16] = {};
};

class CPgnFile {
public:
    CPgnFile() = default;
    CPgnFile(const CPgnFile&) = delete;
    CPgnFile& operator=(const CPgnFile&) = delete;
    ~CPgnFile();

    // Opens a PGN file once: a regular file is read in place; a pipe, a terminal or "-" (standard input)
    // is first copied to an unnamed temporary file, since it can be read only once. Folders, sockets and
    // block devices are refused. False with one line in `error`.
    bool Open(const std::string& path, std::string& error);
    const std::string& Path() const { return path; }

    // Whether the file holds game `number` (from 1); scans only as far as it needs.
    bool HasGame(size_t number);
    // Every game of the file, counted; scans the rest of the file.
    size_t CountGames();

    // Game `number` as pgn-extract reads it (illegal ones too, marked so). False with one line in `error`
    // when there is no such game or pgn-extract cannot be run.
    bool ReadGame(size_t number, PgnGame& game, std::string& error);
    // Games first .. first + count - 1 (fewer at the file's end) in one run of pgn-extract where it can.
    // With `forList`, a batch that pgn-extract reads without a word is read once, without its moves: its
    // games have their tags and the number of their plies (PgnGame::listedPlies), enough for a list.
    bool ReadGames(size_t first, size_t count, std::vector<PgnGame>& games, std::string& error,
                   bool forList = false);

    // Calls `each` with every game's number and model, in file order, a batch of games in memory at a time;
    // stops early when `each` returns false. False with one line in `error` when reading fails. `forList` as
    // for ReadGames.
    bool ForEachGame(const std::function<bool(size_t, const PgnGame&)>& each, std::string& error,
                     bool forList = false);

private:
    struct Batch;

    // Hands games first .. first + count - 1 (fewer at the file's end) to pgn-extract; a failure is kept in
    // the batch and said when it is finished.
    void StartBatch(size_t first, size_t count, Batch& batch);
    // The batch's games, once pgn-extract has read them.
    bool FinishBatch(Batch& batch, std::vector<PgnGame>& games, std::string& error);
    // ForEachGame's batch from game `first`, started; none past the last game.
    std::unique_ptr<Batch> StartBatchFrom(size_t first, bool forList);
    // Scans the next piece of the file; false at its end.
    bool ScanMore();
    // Bytes [begin, end) of the file.
    bool ReadBytes(uint64_t begin, uint64_t end, std::string& bytes, std::string& error) const;
    uint64_t GameEnd(size_t number);  // the byte after game `number`: where the next starts, or the end

    std::string path;
    int fd = -1;
    uint64_t size = 0;
    uint64_t scanned = 0;
    std::vector<uint64_t> starts;  // where each game starts, from game 1
    CGameStartScanner scanner;
};

// Writes `--list`'s line of each game of the file, a batch of games at a time, through `write`, which
// returns false when the output fails. False then, or with one line in `error` when the file fails.
bool ListPgnGames(CPgnFile& file, const std::function<bool(const std::string&)>& write, std::string& error);

// Game `number` of the file if it can be played; otherwise false with one line in `error`, as PickGame says
// it: no game in the file, no such game, or why that game cannot be played.
bool ReadPlayableGame(CPgnFile& file, size_t number, PgnGame& game, std::string& error);

// The viewer's next (step 1) or previous (step -1) game from game `from`: the nearest one that can be played
// from the initial position or its own, with moves, planned. Its number, or 0 with one line in `error`
// when there is none that way.
size_t FindPlayableGame(CPgnFile& file, size_t from, int step, PgnGame& game, std::vector<PlyPlan>& plan,
                        std::string& error);
