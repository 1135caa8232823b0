// quillmoor-record --all / --games: every chosen game of a PGN file recorded into a folder, one video per
// game, each by a recorder process of its own that GNU parallel runs (-j at a time here, or on the hosts
// of --hosts through ssh). Parallel's job log makes a batch resumable: a run of the same batch again
// records only the games that did not finish. Owns nothing beyond the run.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <string>
#include <vector>

struct PgnGame;

// getopt_long's codes for the batch's long options that have no letter (-j is --jobs).
enum BatchOptionCode { kBatchAllOption = 0x100, kBatchGamesOption, kBatchHostsOption };

struct BatchRequest {
    bool all = false;
    std::string games;      // "3-9,12" from --games, or ""
    long jobs = 0;          // recorders at once on each machine; 0: one per two cores
    std::string hostsFile;  // parallel's --sshloginfile, or ""
    std::string pgn;
    std::string folder;
    // Every other option given, as "--name=value" or "--name", for each game's recorder.
    std::vector<std::string> shared;

    bool Wanted() const { return all || !games.empty(); }
};

// For each option getopt_long returns: true when it is one of the batch's (with `problem` set when its
// value is wrong); otherwise the option is kept in `shared`, spelt out from `table`, and false returned.
bool TakeBatchOption(const std::vector<option>& table, int code, const char* value, BatchRequest& batch,
                     std::string& problem);
// The batch's operands, GAMES.pgn and FOLDER, and the options a batch cannot share; "" when all is well.
std::string TakeBatchOperands(const std::vector<std::string>& operands, BatchRequest& batch);

// "3-9,12" as game numbers, ascending, each once; false when the text is not such a list.
bool ParseGameList(const std::string& text, std::vector<size_t>& games);
// A player's name as part of a file name: letters and digits (accented and other scripts too) and '-'
// kept, every other run of characters one '_', at most 40 bytes; "unknown" when nothing is left.
std::string SafeNamePart(const std::string& name);
// "007-Adams_Ann-Brook_Ben.mp4": the game number with at least `digits` digits, White and Black.
std::string BatchVideoName(size_t number, int digits, const PgnGame& game);
// The last line a failed recorder wrote about itself ("quillmoor-record: ..."), without the program's
// name, from everything it wrote on standard error; its last line when it wrote no such line.
std::string RecorderError(const std::string& errorOutput);

// Records the batch; the status to exit with: 0 when every game was recorded (in this run or an
// earlier one), 1 otherwise, with the games that failed listed at the end and their videos not written.
int RunBatch(const BatchRequest& batch);
