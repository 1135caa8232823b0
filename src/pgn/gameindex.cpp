// The game index: one pass over the file finds where each game starts; a game is then read by handing
// pgn-extract that game's bytes alone, and a list by handing it a batch of games at a time, so memory holds
// the index (8 bytes a game) and one batch, whatever the file's size.
#include "pgn/gameindex.h"

#include "pgn/pgnextract.h"
#include "platform/inputfile.h"
#include "platform/printable.h"
#include "platform/spawn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The pieces the file is scanned and spooled in.
constexpr size_t kChunkBytes = size_t(1) << 20;
// A list's batch: at most this many games, and games starting within this many bytes of the first. With
// the next game that goes along, below the 1000 games at which pgn-extract counts aloud on its standard
// error, where its words on the games go.
constexpr size_t kBatchGames = 998;
constexpr uint64_t kBatchBytes = uint64_t(1) << 20;

bool IsFile(char c)
{
    return c >= 'a' && c <= 'h';
}

bool IsRank(char c)
{
    return c >= '1' && c <= '8';
}

bool IsPiece(char c)
{
    return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N' || c == 'P';
}

bool IsResult(const char* word, size_t length)
{
    switch (length) {
    case 1: return word[0] == '*';
    case 3: return std::memcmp(word, "1-0", 3) == 0 || std::memcmp(word, "0-1", 3) == 0;
    case 7: return std::memcmp(word, "1/2-1/2", 7) == 0;
    default: return false;
    }
}

// The characters of a word in move text: all but white space, a variation's parentheses and a quote, which
// end a word, and the brace and bracket that open a comment or a tag.
constexpr std::array<bool, 256> WordCharacters()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = true;
    for (const unsigned char c : {' ', '\n', '\r', '\t', '\f', '\v', '(', ')', '"', '{', '['})
        table[c] = false;
    return table;
}
constexpr std::array<bool, 256> kWordCharacters = WordCharacters();

bool IsWordCharacter(char c)
{
    return kWordCharacters[static_cast<unsigned char>(c)];
}

// What pgn-extract would read as a move: e4, exd5, Nf3, Qxh7+, O-O, 0-0-0, a null move "--".
bool IsMove(const char* word, size_t length)
{
    if (length < 2)
        return false;
    if (word[0] == '-')
        return word[1] == '-';
    if (word[0] == 'O' || word[0] == '0')
        return length >= 3 && word[1] == '-' && word[2] == word[0];
    if (IsFile(word[0]))
        return IsRank(word[1]) || word[1] == 'x';
    return IsPiece(word[0]) && (IsFile(word[1]) || IsRank(word[1]) || word[1] == 'x');
}

// A NAG ($14) or a move's marks (!, ?!, +, #): beside a move, no end of the game.
bool IsAnnotation(const char* word, size_t length)
{
    if (word[0] == '$')
        return true;
    return std::all_of(word, word + length, [](char c) { return std::strchr("!?+#=", c) != nullptr; });
}

// A file named in messages as its user gave it.
std::string FileName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

// An unnamed file in $TMPDIR (or /tmp) that goes with its last descriptor; -1 with errno.
int UnnamedTemporaryFile()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string dir = folder && *folder ? folder : "/tmp";
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string name = dir + "/quillmoor-pgn-XXXXXX";
    fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

// Copies what `from` gives until its end into a new unnamed file; that file's descriptor, or -1.
int Spool(int from, const std::string& name, std::string& error)
{
    const int to = UnnamedTemporaryFile();
    if (to < 0) {
        error = std::string("cannot create a temporary file for ") + name + ": " + std::strerror(errno);
        return -1;
    }
    std::vector<char> buffer(kChunkBytes);
    for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            break;
        }
        if (n == 0)
            return to;
        if (!WriteWhole(to, buffer.data(), static_cast<size_t>(n))) {
            error = std::string("cannot copy ") + name + " to a temporary file: " + std::strerror(errno);
            break;
        }
    }
    close(to);
    return -1;
}

// A game that pgn-extract found nothing in where the scan saw one: listed as one that cannot be played.
PgnGame UnreadGame()
{
    PgnGame game;
    game.legal = false;
    game.problem = "pgn-extract read no game here";
    return game;
}

}  // namespace

// ---- CGameStartScanner

void CGameStartScanner::StartGame(uint64_t at, Place next, std::vector<uint64_t>& starts)
{
    starts.push_back(place == Place::kBetweenGames ? std::min(pendingStart, at) : at);
    pendingStart = UINT64_MAX;
    place = next;
}

void CGameStartScanner::EndWord(std::vector<uint64_t>& starts)
{
    const size_t length = wordLength;
    wordLength = 0;
    if (length == 0)
        return;
    const size_t kept = std::min(length, sizeof word);
    if (place == Place::kMoves && IsMove(word, kept))
        return;  // most words: the next move of a game
    if (IsResult(word, length)) {
        if (place == Place::kBetweenGames)
            StartGame(wordStart, Place::kBetweenGames, starts);  // a result alone is a game without moves
        place = Place::kBetweenGames;
        pendingStart = UINT64_MAX;
        return;
    }
    // A move number, alone ("12.", "12...", "12") or before its move ("12.e4").
    size_t digits = 0;
    const bool castling = IsMove(word, kept);  // 0-0 starts with a digit too
    while (!castling && digits < kept && word[digits] >= '0' && word[digits] <= '9')
        ++digits;
    size_t rest = digits;
    while (rest < kept && word[rest] == '.')
        ++rest;
    if (digits > 0 && rest == length) {
        if (place == Place::kBetweenGames && pendingStart == UINT64_MAX)
            pendingStart = wordStart;
        return;
    }
    if ((digits > 0 && rest == digits) || rest >= kept || !IsMove(word + rest, kept - rest)) {
        // A word that is no move ends the game, as pgn-extract's error does; the moves after it start
        // another. Notes between games are no part of the next one.
        if (!IsAnnotation(word, kept)) {
            place = Place::kBetweenGames;
            pendingStart = UINT64_MAX;
        }
        return;
    }
    if (place == Place::kBetweenGames)
        StartGame(wordStart, Place::kMoves, starts);
    place = Place::kMoves;
}

void CGameStartScanner::Feed(const char* data, size_t size, uint64_t offset, std::vector<uint64_t>& starts)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        const uint64_t at = offset + i;
        switch (lexeme) {
        case Lexeme::kBraceComment: {
            // Comments can be long: skipped to their end at once.
            const void* close = std::memchr(data + i, '}', size - i);
            i = close ? static_cast<size_t>(static_cast<const char*>(close) - data) : size;
            if (close)
                lexeme = Lexeme::kText;
            lineStart = false;
            continue;
        }
        case Lexeme::kEscapeLine:
            if (c == '\n') {
                lexeme = Lexeme::kText;
                lineStart = true;
            }
            continue;
        case Lexeme::kTagString:
            if (!escaped && c != '"' && c != '\\' && c != '\n') {
                // The value's plain characters at once.
                while (i + 1 < size && data[i + 1] != '"' && data[i + 1] != '\\' && data[i + 1] != '\n')
                    ++i;
                lineStart = false;
                continue;
            }
            if (c == '\\' && !escaped) {
                escaped = true;
                continue;
            }
            if ((c == '"' && !escaped) || c == '\n')
                lexeme = Lexeme::kTag;
            escaped = false;
            lineStart = c == '\n';
            continue;
        case Lexeme::kTag:
            if (c != '"' && c != ']' && c != '\n') {
                // The tag's name and the spaces around it at once.
                while (i + 1 < size && data[i + 1] != '"' && data[i + 1] != ']' && data[i + 1] != '\n')
                    ++i;
                lineStart = false;
                continue;
            }
            if (c == '"')
                lexeme = Lexeme::kTagString;
            else if (c == ']' || c == '\n')
                lexeme = Lexeme::kText;
            lineStart = c == '\n';
            continue;
        case Lexeme::kText: break;
        }
        if (lineStart && c == '%') {
            lexeme = Lexeme::kEscapeLine;
            continue;
        }
        lineStart = c == '\n';
        if (IsWordCharacter(c)) {
            // The run of the word's characters at once: most of a file is move text, a short word a time.
            size_t end = i + 1;
            while (end < size && IsWordCharacter(data[end]))
                ++end;
            if (wordLength == 0)
                wordStart = at;
            if (wordLength < sizeof word)
                std::memcpy(word + wordLength, data + i, std::min(end - i, sizeof word - wordLength));
            wordLength += end - i;
            i = end - 1;
        } else if (c != '{' && c != '[') {
            EndWord(starts);
        } else if (c == '{') {
            // pgn-extract takes no `;` comments: a `;` is a character it passes over, as in any other word.
            EndWord(starts);
            if (place == Place::kBetweenGames && pendingStart == UINT64_MAX)
                pendingStart = at;  // a comment before a game's first move is that game's
            lexeme = Lexeme::kBraceComment;
        } else if (c == '[') {
            EndWord(starts);
            if (place != Place::kTags)
                StartGame(at, Place::kTags, starts);
            lexeme = Lexeme::kTag;
        }
    }
}

void CGameStartScanner::Finish(std::vector<uint64_t>& starts)
{
    if (lexeme == Lexeme::kText)
        EndWord(starts);
}

// ---- CPgnFile

CPgnFile::~CPgnFile()
{
    if (fd >= 0)
        close(fd);
}

bool CPgnFile::Open(const std::string& name, std::string& error)
{
    path = name;
    const std::string shown = FileName(name);
    int input = -1;
    if (name == "-") {
        input = dup(0);
    } else {
        struct stat info {};
        if (stat(name.c_str(), &info) != 0) {
            error = "cannot read " + shown + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
            error = shown + " is " + FileKind(info.st_mode) + ", not a file or a pipe";
            return false;
        }
        input = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    struct stat info {};
    if (input < 0 || fstat(input, &info) != 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        if (input >= 0)
            close(input);
        return false;
    }
    if (S_ISCHR(info.st_mode) && !isatty(input)) {
        // A device other than a terminal (a link to /dev/zero) may never end: it would fill the disk.
        error = shown + " is " + FileKind(info.st_mode) + ", not a file or a pipe";
        close(input);
        return false;
    }
    if (S_ISREG(info.st_mode)) {
        fd = input;
    } else {
        // Read once, kept on disk: a pipe has nothing left for a second reading.
        fd = Spool(input, shown, error);
        close(input);
        if (fd < 0)
            return false;
        if (fstat(fd, &info) != 0) {
            error = "cannot read the copy of " + shown + ": " + std::strerror(errno);
            return false;
        }
    }
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool CPgnFile::ScanMore()
{
    if (fd < 0 || scanned >= size)
        return false;
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(kChunkBytes, size - scanned)));
    ssize_t n = -1;
    do
        n = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(scanned));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        size = scanned;  // the file shrank or cannot be read further: it ends here
    } else {
        scanner.Feed(buffer.data(), static_cast<size_t>(n), scanned, starts);
        scanned += static_cast<uint64_t>(n);
    }
    if (scanned >= size)
        scanner.Finish(starts);
    return n > 0;
}

bool CPgnFile::HasGame(size_t number)
{
    while (starts.size() < number && ScanMore()) {
    }
    return number >= 1 && starts.size() >= number;
}

size_t CPgnFile::CountGames()
{
    while (ScanMore()) {
    }
    return starts.size();
}

uint64_t CPgnFile::GameEnd(size_t number)
{
    HasGame(number + 1);
    return number < starts.size() ? starts[number] : size;
}

bool CPgnFile::ReadBytes(uint64_t begin, uint64_t end, std::string& bytes, std::string& error) const
{
    bytes.resize(static_cast<size_t>(end - begin));
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = pread(fd, &bytes[done], bytes.size() - done, static_cast<off_t>(begin + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "cannot read " + FileName(path) + (n < 0 ? std::string(": ") + std::strerror(errno) : "");
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A batch of games on its way through pgn-extract.
struct CPgnFile::Batch {
    explicit Batch(bool list) : forList(list) {}

    const bool forList;
    size_t first = 0;
    size_t wanted = 0;  // the games asked for
    size_t read = 0;    // the games handed to pgn-extract: the next one goes along, when there is one
    std::string error;  // why the batch could not be handed to pgn-extract
    CPgnExtractRun run;
};

void CPgnFile::StartBatch(size_t first, size_t count, Batch& batch)
{
    batch.first = first;
    if (!HasGame(first)) {
        const size_t total = CountGames();
        batch.error = total == 0
                          ? "no game in " + FileName(path)
                          : FileName(path) + " holds " + std::to_string(total) +
                                (total == 1 ? " game" : " games") + "; there is no game " + std::to_string(first);
        return;
    }
    size_t last = first;
    while (last + 1 < first + count && HasGame(last + 1))
        ++last;
    batch.wanted = last - first + 1;
    // The next game goes along, read and dropped: pgn-extract reads a game without a result that the next
    // game's tags end otherwise than one that the input's end does.
    const bool next = HasGame(last + 1);
    batch.read = batch.wanted + (next ? 1 : 0);
    std::string bytes;
    if (ReadBytes(starts[first - 1], GameEnd(next ? last + 1 : last), bytes, batch.error))
        batch.run.Start(bytes, FileName(path), batch.forList ? batch.read : 0);
}

bool CPgnFile::FinishBatch(Batch& batch, std::vector<PgnGame>& games, std::string& error)
{
    games.clear();
    if (!batch.error.empty()) {
        error = batch.error;
        return false;
    }
    if (!batch.run.Finish(games, error))
        return false;
    if (games.size() == batch.read) {
        games.resize(batch.wanted);
        return true;
    }
    if (batch.wanted == 1) {
        // The scan saw a game where pgn-extract read none, or more than one: the first stands for the range.
        if (games.empty())
            games.push_back(UnreadGame());
        games.resize(1);
        return true;
    }
    // pgn-extract split the batch otherwise than the scan: a game at a time keeps the numbers the scan's.
    games.clear();
    std::vector<PgnGame> one;
    for (size_t number = batch.first; number < batch.first + batch.wanted; ++number) {
        if (!ReadGames(number, 1, one, error, batch.forList))
            return false;
        games.push_back(std::move(one.front()));
    }
    return true;
}

bool CPgnFile::ReadGames(size_t first, size_t count, std::vector<PgnGame>& games, std::string& error, bool forList)
{
    Batch batch(forList);
    StartBatch(first, count, batch);
    return FinishBatch(batch, games, error);
}

bool CPgnFile::ReadGame(size_t number, PgnGame& game, std::string& error)
{
    std::vector<PgnGame> games;
    if (!ReadGames(number, 1, games, error))
        return false;
    game = std::move(games.front());
    return true;
}

std::unique_ptr<CPgnFile::Batch> CPgnFile::StartBatchFrom(size_t first, bool forList)
{
    if (!HasGame(first))
        return nullptr;
    size_t count = 1;
    while (count < kBatchGames && HasGame(first + count) &&
           starts[first - 1 + count] - starts[first - 1] < kBatchBytes)
        ++count;
    auto batch = std::make_unique<Batch>(forList);
    StartBatch(first, count, *batch);
    return batch;
}

bool CPgnFile::ForEachGame(const std::function<bool(size_t, const PgnGame&)>& each, std::string& error,
                           bool forList)
{
    std::vector<PgnGame> games;
    for (std::unique_ptr<Batch> batch = StartBatchFrom(1, forList); batch;) {
        // The next batch goes to pgn-extract before this one is read back: with a second core, pgn-extract
        // reads it while this batch is parsed and handed on.
        std::unique_ptr<Batch> next = StartBatchFrom(batch->first + batch->wanted, forList);
        if (!FinishBatch(*batch, games, error))
            return false;
        for (size_t i = 0; i < games.size(); ++i)
            if (!each(batch->first + i, games[i]))
                return true;
        batch = std::move(next);
    }
    return true;
}

bool ListPgnGames(CPgnFile& file, const std::function<bool(const std::string&)>& write, std::string& error)
{
    if (!file.HasGame(1)) {
        error = "no game in " + FileName(file.Path());
        return false;
    }
    bool written = true;
    const bool read = file.ForEachGame(
        [&](size_t number, const PgnGame& game) { return written = write(GameListLine(number, game)); }, error,
        true);
    return read && written;
}

bool ReadPlayableGame(CPgnFile& file, size_t number, PgnGame& game, std::string& error)
{
    if (!file.ReadGame(number, game, error))
        return false;
    if (!game.legal) {
        error = GameName(file.Path(), number, game) + ": " + PrintableText(game.Problem());
        return false;
    }
    return true;
}

size_t FindPlayableGame(CPgnFile& file, size_t from, int step, PgnGame& game, std::vector<PlyPlan>& plan,
                        std::string& error)
{
    const std::string direction = step > 0 ? "after" : "before";
    // The next game is read alone; the games beyond it, should it not do, a growing batch at a time.
    size_t batch = 1;
    std::vector<PgnGame> games;
    for (size_t number = from; step > 0 ? file.HasGame(number + 1) : number > 1;) {
        const size_t count = step > 0 ? batch : std::min(batch, number - 1);
        const size_t first = step > 0 ? number + 1 : number - count;
        if (!file.ReadGames(first, count, games, error))
            return 0;
        for (size_t i = 0; i < games.size(); ++i) {
            const size_t at = step > 0 ? i : games.size() - 1 - i;
            PgnGame& candidate = games[at];
            std::string unplanned;
            if (candidate.legal && !candidate.plies.empty() && PlanGame(candidate, plan, unplanned)) {
                game = std::move(candidate);
                return first + at;
            }
        }
        number = step > 0 ? first + games.size() - 1 : first;
        batch = std::min<size_t>(batch * 4, 256);
    }
    error = "no game to play " + direction + " game " + std::to_string(from) + " of " + FileName(file.Path());
    return 0;
}
