// A batch of recordings through GNU parallel. Nothing a PGN file or the command line holds ever reaches a
// shell as code: every value a game's recorder gets (its path, the PGN file, the shared options, the game
// number and the video's name) is a column of the job file, which parallel quotes (--quote) as it puts it
// into the command; the command itself holds only parallel's column references.
#include "batch.h"

#include "outputlock.h"
#include "stopsignals.h"

#include "pgn/gameindex.h"
#include "platform/cmdline.h"
#include "platform/printable.h"
#include "platform/spawn.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

constexpr size_t kMaxNameBytes = 40;
constexpr long kMaxJobs = 1024;
// A stopped recorder gets this long to finish its frame and remove its temporaries before parallel kills
// it, and the batch waits as long again for one that parallel left still ending.
constexpr int kStoppedRecorderWaitMs = 10000;
constexpr char kColumnSeparator = '\x1f';  // ASCII's unit separator: no option or path holds one
// The batch's own files in the output folder: the job file, parallel's job log, each game's console output.
constexpr const char* kStageName = ".quillmoor-record-batch";
// The columns of a job, as parallel numbers them.
constexpr int kGameColumn = 1;
constexpr int kVideoColumn = 2;
constexpr int kRecorderColumn = 3;
constexpr int kPgnColumn = 4;
constexpr int kFirstSharedColumn = 5;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "quillmoor-record: %s\n", PrintableText(message).c_str());
    return 1;
}

std::string Column(int number)
{
    return "{" + std::to_string(number) + "}";
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsNameCharacter(unsigned codePoint)
{
    if (codePoint < 0x80)
        return std::isalnum(static_cast<int>(codePoint)) || codePoint == '-';
    // Latin-1's signs and spaces below U+00C0 and the multiplication and division signs are no letters;
    // nor are the spaces and punctuation of U+2000 to U+206F, the ideographic space and the BOM.
    if (codePoint < 0xC0 || codePoint == 0xD7 || codePoint == 0xF7)
        return false;
    return !(codePoint >= 0x2000 && codePoint <= 0x206F) && codePoint != 0x3000 && codePoint != 0xFEFF;
}

std::string TrimSeparators(std::string text)
{
    const auto separator = [](char c) { return c == '_' || c == '.' || c == '-'; };
    while (!text.empty() && separator(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && separator(text[start]))
        ++start;
    return text.substr(start);
}

// One finished job of parallel's job log.
struct JobResult {
    int exitValue = 0;
    int signal = 0;
    bool Succeeded() const { return exitValue == 0 && signal == 0; }
};

// The job log's entries from `text`, by sequence number; a later line for a job replaces an earlier one.
// `complete` is set to the length of the whole lines read.
std::map<size_t, JobResult> ParseJobLog(const std::string& text, size_t& complete)
{
    std::map<size_t, JobResult> jobs;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields;
        std::istringstream line(text.substr(start, end - start));
        for (std::string field; fields.size() < 8 && std::getline(line, field, '\t');)
            fields.push_back(field);
        long seq = 0, exitValue = 0, signal = 0;
        if (fields.size() == 8 && ParseNumber(fields[0].c_str(), 1, LONG_MAX, seq) &&
            ParseNumber(fields[6].c_str(), LONG_MIN, LONG_MAX, exitValue) &&
            ParseNumber(fields[7].c_str(), LONG_MIN, LONG_MAX, signal))
            jobs[static_cast<size_t>(seq)] = {static_cast<int>(exitValue), static_cast<int>(signal)};
    }
    complete = start;
    return jobs;
}

// One game of the batch.
struct BatchGame {
    size_t number = 0;
    std::string video;  // its file name in the folder
    enum class State { kWaiting, kEarlier, kRecorded, kFailed } state = State::kWaiting;
    std::string error;
};

class CBatchRun {
public:
    explicit CBatchRun(const BatchRequest& request) : batch(request) {}
    int Run();

private:
    bool ChooseGames(std::string& error);
    bool PrepareFolder(std::string& error);
    bool WriteJobs(std::string& error);
    void ForgetUnfinishedJobs();
    std::vector<std::string> ParallelCommand() const;
    int RunParallel();
    void AwaitStoppedRecorders();
    void ReportNewJobs();
    int Summary(int parallelStatus) const;

    const BatchRequest& batch;
    std::vector<BatchGame> games;  // in the job file's order: job i + 1 is games[i]
    std::string folder;            // absolute
    std::string stage;             // folder/kStageName
    std::string joblog;
    size_t reported = 0;     // the bytes of the job log already reported
    bool sameBatch = false;  // the job file was this batch's already: a run of it again
    COutputLock lock;
};

bool CBatchRun::ChooseGames(std::string& error)
{
    if (!IsRegularFile(batch.pgn)) {
        error =
            "cannot record a batch from " + batch.pgn + ": each game's recorder reads it, so it must be a file";
        return false;
    }
    CPgnFile file;
    if (!file.Open(batch.pgn, error))
        return false;
    const size_t count = file.CountGames();
    if (count == 0) {
        error = "no game in " + batch.pgn;
        return false;
    }
    std::vector<size_t> numbers;
    if (batch.all) {
        for (size_t number = 1; number <= count; ++number)
            numbers.push_back(number);
    } else {
        ParseGameList(batch.games, numbers);
        if (numbers.back() > count) {
            error = batch.pgn + " has " + std::to_string(count) + (count == 1 ? " game" : " games") +
                    "; there is no game " + std::to_string(numbers.back());
            return false;
        }
    }
    const int digits = std::max(3, static_cast<int>(std::to_string(count).size()));
    std::map<size_t, std::string> names;
    const std::set<size_t> wanted(numbers.begin(), numbers.end());
    if (!file.ForEachGame(
            [&](size_t number, const PgnGame& game) {
                if (wanted.count(number))
                    names[number] = BatchVideoName(number, digits, game);
                return number < numbers.back();
            },
            error, true))
        return false;
    for (size_t number : numbers) {
        BatchGame game;
        game.number = number;
        game.video = names.count(number) ? names[number] : BatchVideoName(number, digits, PgnGame{});
        games.push_back(game);
    }
    return true;
}

bool CBatchRun::PrepareFolder(std::string& error)
{
    std::error_code failure;
    folder = std::filesystem::absolute(batch.folder, failure).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::filesystem::create_directories(folder, failure);
    if (!std::filesystem::is_directory(folder) || access(folder.c_str(), W_OK) != 0) {
        error = "cannot write into " + batch.folder + ": " + (failure ? failure.message() : std::strerror(errno));
        return false;
    }
    stage = folder + "/" + kStageName;
    joblog = stage + "/joblog";
    std::filesystem::create_directories(stage, failure);
    if (failure) {
        error = "cannot make " + stage + ": " + failure.message();
        return false;
    }
    // One batch per folder at a time.
    if (!lock.Acquire(stage, error))
        return false;
    return true;
}

// The job file: one record per game, NUL-terminated, its columns separated by kColumnSeparator. A
// different batch (other games, options or files) into the same folder starts a job log of its own.
bool CBatchRun::WriteJobs(std::string& error)
{
    const bool remote = !batch.hostsFile.empty();
    std::string recorder = "quillmoor-record";  // each host's own, on its PATH
    std::string pgn = std::string(kStageName) + "/games.pgn";
    if (remote) {
        // parallel sends the file to each host beside the recorder's working folder.
        std::error_code failure;
        std::filesystem::copy_file(batch.pgn, stage + "/games.pgn",
                                   std::filesystem::copy_options::overwrite_existing, failure);
        if (failure) {
            error = "cannot copy " + batch.pgn + " into " + stage + ": " + failure.message();
            return false;
        }
    } else {
        std::vector<char> self(PATH_MAX + 1, '\0');
        if (readlink("/proc/self/exe", self.data(), PATH_MAX) > 0)
            recorder = self.data();
        pgn = std::filesystem::absolute(batch.pgn).lexically_normal().string();
    }
    std::string jobs;
    for (const BatchGame& game : games) {
        std::vector<std::string> columns = {std::to_string(game.number),
                                            remote ? game.video : folder + "/" + game.video, recorder, pgn};
        columns.insert(columns.end(), batch.shared.begin(), batch.shared.end());
        for (const std::string& column : columns) {
            if (column.find(kColumnSeparator) != std::string::npos) {
                error = "cannot hand " + column + " to the games' recorders: it holds a control character";
                return false;
            }
            jobs += column;
            jobs += &column == &columns.back() ? '\0' : kColumnSeparator;
        }
    }
    const std::string jobFile = stage + "/jobs";
    sameBatch = ReadWholeFile(jobFile) == jobs;
    if (!sameBatch) {
        std::error_code ignored;
        std::filesystem::remove(joblog, ignored);
        std::filesystem::remove_all(stage + "/results", ignored);
        if (!WriteWholeFile(jobFile, jobs)) {
            error = "cannot write " + jobFile + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// A game of a batch run again counts as finished when its video is there: a recorder puts it in place
// only when complete, and one stopped between that and its job's line in the log is finished too. The
// job log is written again with those games and the failed ones (which parallel runs again), so a video
// removed since is recorded again.
void CBatchRun::ForgetUnfinishedJobs()
{
    const std::string text = ReadWholeFile(joblog);
    size_t complete = 0;
    const std::map<size_t, JobResult> logged = ParseJobLog(text, complete);
    std::string kept = "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n";
    for (size_t seq = 1; seq <= games.size(); ++seq) {
        BatchGame& game = games[seq - 1];
        const auto entry = logged.find(seq);
        JobResult result;
        if (sameBatch && IsRegularFile(folder + "/" + game.video))
            game.state = BatchGame::State::kEarlier;
        else if (entry != logged.end() && !entry->second.Succeeded())
            result = entry->second;
        else
            continue;
        // In parallel's own form; it reads the sequence number, the exit value and the signal.
        kept += std::to_string(seq) + "\t:\t0\t0\t0\t0\t" + std::to_string(result.exitValue) + "\t" +
                std::to_string(result.signal) + "\t" + game.video + "\n";
    }
    if (!WriteWholeFile(joblog, kept))
        std::remove(joblog.c_str());
    reported = kept.size();
}

std::vector<std::string> CBatchRun::ParallelCommand() const
{
    std::vector<std::string> command = {"parallel",
                                        "--will-cite",
                                        "--quote",
                                        "--null",
                                        "--colsep",
                                        "\x1f",
                                        "--arg-file",
                                        stage + "/jobs",
                                        "--joblog",
                                        joblog,
                                        "--resume-failed",
                                        "--termseq",
                                        "TERM," + std::to_string(kStoppedRecorderWaitMs) + ",KILL,25",
                                        "--results",
                                        stage + "/results/" + Column(kGameColumn)};
    if (batch.jobs > 0) {
        command.insert(command.end(), {"--jobs", std::to_string(batch.jobs)});
    } else if (batch.hostsFile.empty()) {
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        command.insert(command.end(), {"--jobs", std::to_string(std::max(1L, cores / 2))});
    } else {
        command.insert(command.end(), {"--jobs", "50%"});
    }
    if (!batch.hostsFile.empty())
        command.insert(command.end(),
                       {"--sshloginfile", std::filesystem::absolute(batch.hostsFile).string(), "--basefile",
                        std::string(kStageName) + "/games.pgn", "--return", Column(kVideoColumn), "--cleanup"});
    command.push_back(Column(kRecorderColumn));
    for (size_t i = 0; i < batch.shared.size(); ++i)
        command.push_back(Column(kFirstSharedColumn + static_cast<int>(i)));
    command.insert(command.end(),
                   {"--game=" + Column(kGameColumn), "--", Column(kPgnColumn), Column(kVideoColumn)});
    return command;
}

// What the job log says of the jobs finished since the last look: a recorded game's own line, a failed
// game's error.
void CBatchRun::ReportNewJobs()
{
    const std::string text = ReadWholeFile(joblog);
    if (text.size() <= reported)
        return;
    size_t complete = 0;
    const std::map<size_t, JobResult> jobs = ParseJobLog(text.substr(reported), complete);
    reported += complete;
    for (const auto& [seq, result] : jobs) {
        if (seq > games.size())
            continue;
        BatchGame& game = games[seq - 1];
        const std::string results = stage + "/results/" + std::to_string(game.number);
        // A job that ended well without its video in the folder (a host's shell that ran nothing, a
        // video that did not come back) recorded nothing.
        const bool videoThere = IsRegularFile(folder + "/" + game.video);
        if (result.Succeeded() && videoThere) {
            game.state = BatchGame::State::kRecorded;
            std::istringstream said(ReadWholeFile(results));
            for (std::string line; std::getline(said, line);)
                std::printf("%s\n", PrintableText(line).c_str());
            std::fflush(stdout);
            continue;
        }
        game.state = BatchGame::State::kFailed;
        game.error = result.signal != 0    ? "ended by signal " + std::to_string(result.signal)
                     : !result.Succeeded() ? RecorderError(ReadWholeFile(results + ".err"))
                     : batch.hostsFile.empty()
                         ? "its recorder ended without leaving " + game.video + " in " + folder
                         : "its host's job ended without sending " + game.video + " back";
        std::fprintf(stderr, "quillmoor-record: game %zu failed: %s\n", game.number,
                     PrintableText(game.error).c_str());
    }
}

int CBatchRun::RunParallel()
{
    SpawnOptions spawn;
    spawn.ownProcessGroup = true;       // a stop signal is the batch's to pass on
    spawn.parentDeathSignal = SIGTERM;  // parallel stops its recorders should the batch be killed
    spawn.workingDir = batch.hostsFile.empty() ? "" : folder;  // where the videos come back to
    // parallel runs a host's job through the shell it takes from its parent's name or from SHELL; a
    // recorder is neither, and where SHELL is unset or not a shell the job would quietly run nothing.
    spawn.extraEnv = {"PARALLEL_SHELL=/bin/sh"};
    const pid_t pid = SpawnProgram(ParallelCommand(), spawn);
    if (pid < 0)
        return Fail(std::string("cannot run parallel: ") + std::strerror(errno));
    StopByRequest();
    int status = 0;
    bool stopping = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        ReportNewJobs();
        if (StopRequested() && !stopping) {
            // parallel stops the recorders it runs, and they remove what they had begun.
            kill(pid, SIGTERM);
            stopping = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ReportNewJobs();
    if (StopRequested()) {
        AwaitStoppedRecorders();
        const std::string signal = StoppedMessage();
        return Fail(signal.substr(0, signal.find(';')) +
                    "; the same command records the games not finished into " + folder);
    }
    return DecodeWaitStatus(status);
}

// parallel can end before a recorder it stopped has let go of its output; the same command run at once
// would find the game busy. Each game not finished is waited for, and what its recorder began removed.
void CBatchRun::AwaitStoppedRecorders()
{
    if (!batch.hostsFile.empty())
        return;  // the hosts' recorders and files are theirs
    for (const BatchGame& game : games) {
        if (game.state == BatchGame::State::kRecorded || game.state == BatchGame::State::kEarlier)
            continue;
        const std::string output = folder + "/" + game.video;
        COutputLock outputLock;
        std::string busy;
        if (outputLock.AcquireWithin(output, kStoppedRecorderWaitMs, busy))
            RemoveStaleTemporaries(output);
    }
}

int CBatchRun::Summary(int parallelStatus) const
{
    size_t done = 0, earlier = 0;
    std::vector<const BatchGame*> missing;
    for (const BatchGame& game : games) {
        if (game.state == BatchGame::State::kRecorded || game.state == BatchGame::State::kEarlier)
            ++done;
        else
            missing.push_back(&game);
        earlier += game.state == BatchGame::State::kEarlier ? 1 : 0;
    }
    const std::string where = PrintableText(folder);
    if (missing.empty()) {
        std::printf("quillmoor-record: %zu %s recorded in %s", done, done == 1 ? "game" : "games", where.c_str());
        if (earlier > 0)
            std::printf(" (%zu by an earlier run)", earlier);
        std::printf("\n");
        return 0;
    }
    std::fprintf(stderr, "quillmoor-record: %zu of %zu games recorded in %s; not recorded:\n", done, games.size(),
                 where.c_str());
    for (const BatchGame* game : missing) {
        const std::string why =
            game->state == BatchGame::State::kFailed
                ? game->error
                : "not run (parallel ended with status " + std::to_string(parallelStatus) + ")";
        std::fprintf(stderr, "  game %zu, %s: %s\n", game->number, PrintableText(game->video).c_str(),
                     PrintableText(why).c_str());
    }
    return 1;
}

int CBatchRun::Run()
{
    if (FindProgram("parallel").empty())
        return Fail("GNU parallel is not installed (Debian package parallel)");
    if (batch.hostsFile.empty() && FindProgram("ffmpeg").empty())
        return Fail("ffmpeg is not installed (Debian package ffmpeg)");
    if (!batch.hostsFile.empty() && !IsRegularFile(batch.hostsFile))
        return Fail("cannot read the hosts file " + batch.hostsFile);
    if (!batch.hostsFile.empty() && FindProgram("rsync").empty())
        return Fail(
            "--hosts sends the games and the videos with rsync, which is not installed (Debian package rsync)");
    std::string error;
    if (!ChooseGames(error) || !PrepareFolder(error) || !WriteJobs(error))
        return Fail(error);
    ForgetUnfinishedJobs();
    const int status = RunParallel();
    if (StopRequested())
        return status;
    return Summary(status);
}

}  // namespace

bool TakeBatchOption(const std::vector<option>& table, int code, const char* value, BatchRequest& batch,
                     std::string& problem)
{
    std::vector<size_t> games;
    switch (code) {
    case kBatchAllOption: batch.all = true; return true;
    case kBatchGamesOption:
        batch.games = value;
        if (!ParseGameList(batch.games, games))
            problem = "--games needs game numbers and ranges, such as 3-9,12";
        return true;
    case 'j':
        if (!ParseNumber(value, 1, kMaxJobs, batch.jobs))
            problem = "--jobs needs a whole number from 1 to 1024";
        return true;
    case kBatchHostsOption:
        if (!IsPathArgument(value))
            problem = "--hosts needs a file";
        batch.hostsFile = value;
        return true;
    case 'h':
    case 'V':
    case '?':
    case ':': return false;
    default: break;
    }
    const auto row =
        std::find_if(table.begin(), table.end(), [code](const option& o) { return o.name && o.val == code; });
    std::string spelt =
        row != table.end() ? std::string("--") + row->name : std::string("-") + static_cast<char>(code);
    if (value)
        spelt += (row != table.end() ? "=" : "") + std::string(value);
    batch.shared.push_back(spelt);
    return false;
}

std::string TakeBatchOperands(const std::vector<std::string>& operands, BatchRequest& batch)
{
    if (batch.all && !batch.games.empty())
        return "give either --all or --games";
    if (operands.size() != 2)
        return "a batch needs GAMES.pgn and an output folder";
    for (const std::string& option : batch.shared) {
        if (StartsWith(option, "--game="))
            return "--game records one game; a batch takes --games";
        if (StartsWith(option, "--png="))
            return "a batch records videos; --png records one game";
    }
    batch.pgn = operands[0];
    batch.folder = operands[1];
    return "";
}

bool ParseGameList(const std::string& text, std::vector<size_t>& games)
{
    std::set<size_t> chosen;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const size_t dash = item.find('-');
        long first = 0, last = 0;
        if (!ParseNumber(item.substr(0, dash).c_str(), 1, LONG_MAX, first))
            return false;
        last = first;
        if (dash != std::string::npos && !ParseNumber(item.substr(dash + 1).c_str(), first, LONG_MAX, last))
            return false;
        if (last - first > 100000)
            return false;
        for (long number = first; number <= last; ++number)
            chosen.insert(static_cast<size_t>(number));
    }
    if (chosen.empty() || text.back() == ',')
        return false;
    games.assign(chosen.begin(), chosen.end());
    return true;
}

std::string SafeNamePart(const std::string& name)
{
    std::string safe;
    for (size_t i = 0; i < name.size();) {
        const size_t start = i;
        const unsigned codePoint = ReadCharacter(name, i);
        if (!IsNameCharacter(codePoint)) {
            if (!safe.empty() && safe.back() != '_')
                safe += '_';
        } else if (codePoint >= 0x80 && i - start == 1) {  // a Latin-1 byte, written as UTF-8
            safe += static_cast<char>(0xC0 | (codePoint >> 6));
            safe += static_cast<char>(0x80 | (codePoint & 0x3F));
        } else {
            safe.append(name, start, i - start);
        }
    }
    safe = TrimSeparators(safe);
    if (safe.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
            --cut;  // never inside a character
        safe = TrimSeparators(safe.substr(0, cut));
    }
    return safe.empty() ? "unknown" : safe;
}

std::string BatchVideoName(size_t number, int digits, const PgnGame& game)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%0*zu", digits, number);
    return std::string(prefix) + "-" + SafeNamePart(game.Tag("White")) + "-" + SafeNamePart(game.Tag("Black")) +
           ".mp4";
}

std::string RecorderError(const std::string& errorOutput)
{
    const std::string own = "quillmoor-record: ";
    std::string last;
    std::string found;
    std::istringstream lines(errorOutput);
    for (std::string line; std::getline(lines, line);) {
        // A progress bar's redrawn line ends where its last carriage return is.
        const std::string shown = line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
        if (StartsWith(shown, own))
            found = shown.substr(own.size());
        if (!shown.empty())
            last = shown;
    }
    if (!found.empty())
        return found;
    return last.empty() ? "it said nothing" : last;
}

int RunBatch(const BatchRequest& batch)
{
    CBatchRun run(batch);
    return run.Run();
}
