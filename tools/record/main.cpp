// quillmoor-record: replays the game plan with the program's own scene in a GLUT window, one fixed-rate
// frame after another, and writes the frames as an MP4 or as PNG images. Uses the hub (construction,
// the program's start-up and frame path, Reshape) and only reads its playback state.
#include "batch.h"
#include "consolecapture.h"
#include "frameoutput.h"
#include "framereader.h"
#include "gamepacer.h"
#include "outputlock.h"
#include "progressbar.h"
#include "stopsignals.h"

#include "app/chessscene.h"
#include "app/callbacks.h"
#include "app/glwindow.h"
#include "app/startup.h"
#include "chess/object3d.h"
#include "chess/planmove.h"
#include "pgn/gameindex.h"
#include "pgn/planwriter.h"
#include "model/imagedecoder.h"
#include "platform/cmdline.h"
#include "platform/datadir.h"
#include "platform/inputfile.h"
#include "platform/printable.h"
#include "platform/spawn.h"
#include "platform/standardstreams.h"
#include "platform/virtualdisplay.h"
#include "viewer/viewer.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <IL/il.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const ProgramHelp kHelp = {
    "quillmoor-record",
    "usage: quillmoor-record [options] [GAME.pgn] REPLAY.mp4\n"
    "       quillmoor-record [options] [GAME.pgn] --png FOLDER\n"
    "       quillmoor-record [options] GAME.pgn\n"
    "       quillmoor-record [options] --all|--games=LIST GAMES.pgn FOLDER\n"
    "       quillmoor-record [options] --follow=SOURCE REPLAY.mp4\n",
    "Replays a PGN game (or gameplan.txt) at a fixed frame rate until the game is over and --hold seconds\n"
    "have passed, and writes an H.264 MP4 (through ffmpeg; GAME.mp4 in the working folder when only the PGN\n"
    "file is given) or the numbered images FOLDER/frame-000001.png, ...\n"
    "A PGN game is recorded as the viewer shows it: a still camera, the board marks, the annotator's arrows\n"
    "and squares, the clocks and the evaluation, with its captions sized to the frame; it starts with a\n"
    "still second on its first position. Models and shaders are found beside the program or in the\n"
    "installed data folder unless --workdir names a folder.\n"
    "  -g, --game=N         record game N of the PGN file (from 1; default 1)\n"
    "      --from=MOVE      start in the position before that move: 12 is White's 12th, 12... Black's\n"
    "      --to=MOVE        end in the position after that move (default: the game's end)\n"
    "  -S, --speed=X        playback speed 1/4, 1/2, 1, 2, 4, 8 or 16 (also 0.25, 0.5; default 1, a move\n"
    "                       a second and a second's rest); with --clock also 32 and 64\n"
    "      --move-seconds=S  every move the same S seconds, its glide, capture and pause (0.25 to 600)\n"
    "      --clock          the game's own time, from its clocks, scaled by --speed\n"
    "      --hold=S         still seconds on the final position (0 to 600; default 2)\n"
    "      --view=VIEW      the still camera's view: white (default), black or top\n"
    "      --turn           the camera turns round the board instead\n"
    "      --comments       show the annotator's comments under the moves\n"
    "  -c, --no-captions    a PGN game without its captions\n"
    "  -r, --readout        show the frame rate and the speed with a PGN game (always the frame rate with\n"
    "                       gameplan.txt)\n"
    "  -s, --size=WxH       window and frame size (default 1024x768)\n"
    "  -f, --fps=N          frames per second, 1 to 240 (default 30)\n"
    "  -w, --workdir=DIR    the folder holding models/, vertex.txt, fragment.txt and gameplan.txt (default .)\n"
    "  -p, --png=FOLDER     numbered PNG images into FOLDER instead of a video\n"
    "  -y, --overwrite      replace an existing output once the new one is complete (without it, refuse it)\n"
    "      --all            a batch: every game of GAMES.pgn, each into FOLDER/NNN-White-Black.mp4 by a\n"
    "                       recorder of its own that GNU parallel runs, all sharing the other options;\n"
    "                       the same command again records the games a stopped batch did not finish\n"
    "      --games=LIST     a batch of the games LIST names, such as 3-9,12\n"
    "  -j, --jobs=N         a batch's recorders at once (default: one per two cores; per host)\n"
    "      --hosts=FILE     a batch across machines: parallel's ssh logins, one a line (\":\" is this\n"
    "                       one); each host has quillmoor installed\n"
    "      --follow=SOURCE  record a game as it is played, in real time, from a PGN file that a broadcast\n"
    "                       rewrites or an http:// or https:// URL of one, until its result arrives and\n"
    "                       --hold seconds have passed, or until a stop signal (SIGINT): a complete\n"
    "                       video either way; the game is --game N, or --white/--black's, or the first\n"
    "                       without a result\n"
    "      --white=NAME, --black=NAME  the followed game's players (part of the name, any case)\n"
    "      --interval=S     seconds between fetches of a URL (default 5, at least 1)\n"
    "  -v, --verbose        also print the scene's set-up report (shader sources, build results, textures)\n"
    "                       and the recording's frames per second\n"
    "  -h, --help           this help\n"
    "  -V, --version        the version\n"
    "Without a display it starts its own Xvfb.\n",
};

constexpr int kMaxSize = 8192;
constexpr int kMinFps = 1;
constexpr int kMaxFps = 240;
constexpr double kMaxSeconds = 600.0;  // --move-seconds and --hold

struct Options {
    std::string output;     // the MP4, or ""
    std::string pngFolder;  // or the image folder
    int width = kWindowWidth;
    int height = kWindowHeight;
    int fps = 30;
    std::string workdir = ".";
    bool workdirGiven = false;
    bool verbose = false;
    BatchRequest batch;  // --all or --games: every chosen game into a folder
    std::string pgn;     // the PGN file, or "" for gameplan.txt
    long game = 1;
    float speed = 1.0f;
    bool captions = true;
    bool readout = false;
    bool overwrite = false;
    // A PGN game's stretch, pace and picture.
    std::string from;          // --from's move, "" for the game's start
    std::string to;            // --to's move, "" for its end
    double moveSeconds = 0.0;  // 0: the replay's own pace
    bool clockPace = false;
    double holdSeconds = 2.0;
    SetView view = SetView::White;
    bool turn = false;
    bool comments = false;
    bool gameOptions = false;  // any of them given, or --speed
    bool gameGiven = false;
    // A game followed as it is played.
    std::string follow;  // --follow's source, or ""
    FollowChoice choice;
    int interval = 5;
    bool choiceGiven = false;  // --white, --black or --interval
};

// getopt_long's values for the options without a short form.
enum LongOnlyOption {
    kFromOption = 1000,
    kToOption,
    kMoveSecondsOption,
    kClockOption,
    kHoldOption,
    kViewOption,
    kTurnOption,
    kCommentsOption,
    kFollowOption,
    kWhiteOption,
    kBlackOption,
    kIntervalOption
};

// The PGN game being recorded; like the hub, it lives until the process ends.
PgnGame pgnRead;
const PgnGame* pgnGame = nullptr;
std::vector<PlyPlan> pgnPlan;
GameStretch stretch;

// All three live until the process ends, even by exit() inside the scene or the X library: static
// destruction then abandons an unfinished output first, lets go of the output's lock and ends the X
// server we started last.
CVirtualDisplay virtualDisplay;
COutputLock outputLock;
CFrameOutput output;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "quillmoor-record: %s\n", PrintableText(message).c_str());
    return 1;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !ParseNumber(text.substr(0, x).c_str(), 1, kMaxSize, w) ||
        !ParseNumber(text.substr(x + 1).c_str(), 1, kMaxSize, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool IsPgnName(const std::string& path)
{
    return path.size() > 4 &&
           (path.compare(path.size() - 4, 4, ".pgn") == 0 || path.compare(path.size() - 4, 4, ".PGN") == 0);
}

// "game.pgn" -> "game.mp4", in the working folder.
std::string VideoNameFor(const std::string& pgn)
{
    const size_t slash = pgn.rfind('/');
    const std::string base = slash == std::string::npos ? pgn : pgn.substr(slash + 1);
    return base.substr(0, base.size() - 4) + ".mp4";
}

// A number of seconds, "2" or "0.5", from min to max, nothing before or after it.
bool ParseSeconds(const char* text, double min, double max, double& seconds)
{
    const std::string digits = text;
    if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || value < min || value > max)
        return false;
    seconds = value;
    return true;
}

// Returns -1 when the options are complete, otherwise the status to exit with at once (0 after --help).
int ParseOptions(int argc, char** argv, Options& options)
{
    const std::vector<option> table =
        LongOptions({{"size", required_argument, nullptr, 's'},
                     {"fps", required_argument, nullptr, 'f'},
                     {"workdir", required_argument, nullptr, 'w'},
                     {"png", required_argument, nullptr, 'p'},
                     {"verbose", no_argument, nullptr, 'v'},
                     {"game", required_argument, nullptr, 'g'},
                     {"speed", required_argument, nullptr, 'S'},
                     {"no-captions", no_argument, nullptr, 'c'},
                     {"readout", no_argument, nullptr, 'r'},
                     {"overwrite", no_argument, nullptr, 'y'},
                     {"all", no_argument, nullptr, kBatchAllOption},
                     {"games", required_argument, nullptr, kBatchGamesOption},
                     {"jobs", required_argument, nullptr, 'j'},
                     {"hosts", required_argument, nullptr, kBatchHostsOption},
                     {"from", required_argument, nullptr, kFromOption},
                     {"to", required_argument, nullptr, kToOption},
                     {"move-seconds", required_argument, nullptr, kMoveSecondsOption},
                     {"clock", no_argument, nullptr, kClockOption},
                     {"hold", required_argument, nullptr, kHoldOption},
                     {"view", required_argument, nullptr, kViewOption},
                     {"turn", no_argument, nullptr, kTurnOption},
                     {"comments", no_argument, nullptr, kCommentsOption},
                     {"follow", required_argument, nullptr, kFollowOption},
                     {"white", required_argument, nullptr, kWhiteOption},
                     {"black", required_argument, nullptr, kBlackOption},
                     {"interval", required_argument, nullptr, kIntervalOption}});
    const std::string shortOptions = ShortOptions("s:f:w:p:vg:S:cryj:");
    int opt;
    while ((opt = getopt_long(argc, argv, shortOptions.c_str(), table.data(), nullptr)) != -1) {
        std::string problem;
        if (TakeBatchOption(table, opt, optarg, options.batch, problem)) {
            if (!problem.empty())
                return UsageError(kHelp, problem);
            continue;
        }
        long fps = 0;
        switch (opt) {
        case 's':
            if (!ParseSize(optarg, options.width, options.height))
                return UsageError(kHelp, "--size needs WIDTHxHEIGHT, such as 1024x768");
            break;
        case 'f':
            if (!ParseNumber(optarg, kMinFps, kMaxFps, fps))
                return UsageError(kHelp, "--fps needs a whole number from 1 to 240");
            options.fps = static_cast<int>(fps);
            break;
        case 'w':
            if (!IsPathArgument(optarg))
                return UsageError(kHelp, "--workdir needs a folder");
            options.workdir = optarg;
            options.workdirGiven = true;
            break;
        case 'p':
            if (!IsPathArgument(optarg))
                return UsageError(kHelp, "--png needs a folder");
            options.pngFolder = optarg;
            break;
        case 'v': options.verbose = true; break;
        case 'g':
            if (!ParseNumber(optarg, 1, LONG_MAX, options.game))
                return UsageError(kHelp, "--game needs a game number from 1 up");
            options.gameGiven = true;
            break;
        case kFollowOption:
            if (!*optarg)
                return UsageError(kHelp, "--follow needs a PGN file or an http:// or https:// URL");
            options.follow = optarg;
            break;
        case kWhiteOption:
            options.choice.white = optarg;
            options.choiceGiven = true;
            break;
        case kBlackOption:
            options.choice.black = optarg;
            options.choiceGiven = true;
            break;
        case kIntervalOption: {
            long seconds = 0;
            if (!ParseNumber(optarg, 1, 3600, seconds))
                return UsageError(kHelp, "--interval needs a whole number of seconds from 1 to 3600");
            options.interval = static_cast<int>(seconds);
            options.choiceGiven = true;
            break;
        }
        case 'S':
            // 32 and 64 are for the game's own time, checked once all options are read.
            if (!ParseSpeed(optarg, options.speed, CReplay::kMaxClockSpeed))
                return UsageError(kHelp, "--speed needs 1/4, 1/2, 1, 2, 4, 8 or 16 (32 or 64 with --clock)");
            break;
        case kFromOption:
            options.from = optarg;
            options.gameOptions = true;
            break;
        case kToOption:
            options.to = optarg;
            options.gameOptions = true;
            break;
        case kMoveSecondsOption:
            if (!ParseSeconds(optarg, 0.25, kMaxSeconds, options.moveSeconds))
                return UsageError(kHelp, "--move-seconds needs a number of seconds from 0.25 to 600");
            options.gameOptions = true;
            break;
        case kClockOption:
            options.clockPace = true;
            options.gameOptions = true;
            break;
        case kHoldOption:
            if (!ParseSeconds(optarg, 0.0, kMaxSeconds, options.holdSeconds))
                return UsageError(kHelp, "--hold needs a number of seconds from 0 to 600");
            break;
        case kViewOption:
            if (!ParseView(optarg, options.view))
                return UsageError(kHelp, "--view needs white, black or top");
            options.gameOptions = true;
            break;
        case kTurnOption:
            options.turn = true;
            options.gameOptions = true;
            break;
        case kCommentsOption:
            options.comments = true;
            options.gameOptions = true;
            break;
        case 'c': options.captions = false; break;
        case 'r': options.readout = true; break;
        case 'y': options.overwrite = true; break;
        default: return HandleSharedOption(opt, kHelp);
        }
    }
    std::vector<std::string> names(argv + optind, argv + argc);
    if (options.batch.Wanted()) {
        const std::string problem = TakeBatchOperands(names, options.batch);
        return problem.empty() ? -1 : UsageError(kHelp, problem);
    }
    if (options.follow.empty() && options.choiceGiven)
        return UsageError(kHelp, "--white, --black and --interval are for --follow");
    if (!options.follow.empty()) {
        if (!options.from.empty() || !options.to.empty() || options.moveSeconds > 0.0 || options.clockPace)
            return UsageError(kHelp, "--from, --to, --move-seconds and --clock are for a PGN file, not --follow");
        if (options.gameGiven)
            options.choice.number = static_cast<size_t>(options.game);
    } else if (!names.empty() && IsPgnName(names.front())) {
        options.pgn = names.front();
        names.erase(names.begin());
        if (names.empty() && options.pngFolder.empty())
            names.push_back(VideoNameFor(options.pgn));
    }
    if (names.size() > 1)
        return UsageError(kHelp, "give one output file");
    if (names.size() == 1)
        options.output = names.front();
    if (options.output.empty() == options.pngFolder.empty())
        return UsageError(kHelp, "give either an output file or --png FOLDER");
    if (!options.output.empty() && (options.width % 2 != 0 || options.height % 2 != 0))
        return UsageError(kHelp, "an MP4's width and height must be even");
    if (options.pgn.empty() && options.follow.empty() && options.gameOptions)
        return UsageError(kHelp, "--from, --to, --move-seconds, --clock, --view, --turn and --comments are for a "
                                 "PGN game");
    if (options.moveSeconds > 0.0 && options.clockPace)
        return UsageError(kHelp, "give either --move-seconds or --clock");
    if (options.speed > CReplay::kMaxSpeed && !options.clockPace)
        return UsageError(kHelp, "--speed 32 and 64 are for the game's own time (--clock)");
    return -1;
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size()))
        return path;
    return std::string(cwd.data()) + "/" + path;
}

// The output's place is checked before the long set-up, so a typo costs no loading time.
bool CheckOutputPlace(const Options& options, std::string& error)
{
    const std::string& target = options.pngFolder.empty() ? options.output : options.pngFolder;
    const std::string folder = FolderOf(target);
    if (access(folder.c_str(), W_OK) != 0) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        return false;
    }
    if (options.pngFolder.empty() && FindProgram("ffmpeg").empty()) {
        error = "ffmpeg is not installed (Debian package ffmpeg)";
        return false;
    }
    return true;
}

// An existing output is replaced only by a complete recording and only when asked to; a folder of frames
// is replaced only if frames are all it holds. Checked while holding the output's lock.
bool CheckExistingOutput(const Options& options, std::string& error)
{
    struct stat info {};
    if (!options.pngFolder.empty()) {
        const std::string& folder = options.pngFolder;
        if (lstat(folder.c_str(), &info) != 0)
            return true;
        bool empty = true;
        if (!S_ISDIR(info.st_mode))
            error = "cannot write into " + folder + ": it is not a folder";
        else if (!HoldsOnlyFrames(folder, empty))
            error = "cannot write into " + folder + ": it holds other files than frame images";
        else if (!empty && !options.overwrite)
            error = folder + " holds an earlier recording; give --overwrite to replace it";
        return error.empty();
    }
    if (lstat(options.output.c_str(), &info) != 0)
        return true;
    if (S_ISDIR(info.st_mode))
        error = "cannot write " + options.output + ": it is a folder";
    else if (!S_ISREG(info.st_mode))
        error = "cannot write " + options.output + ": it is not a regular file";
    else if (!options.overwrite)
        error = options.output + " exists; give --overwrite to replace it";
    return error.empty();
}

// What the scene reads, checked here for one clear line; a broken model file is still the loader's to report.
bool CheckContent(const std::string& workdir, std::string& error)
{
    for (const char* file : {"gameplan.txt", "vertex.txt", "fragment.txt"}) {
        const std::string instead = DescribeUnfitInput(file, kInputFileLimit);
        if (!instead.empty()) {
            error = "unfit content: " + workdir + "/" + instead;
            return false;
        }
        if (access(file, R_OK) != 0) {
            error = "missing content: cannot read " + workdir + "/" + file + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info {};
    if (stat("models", &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "missing content: no folder " + workdir + "/models";
        return false;
    }
    return true;
}

// A rough length for the progress bar: every move glides its full distance at one unit per second.
// The real length is known, and the bar corrected, once the plan is exhausted.
long EstimateFrames(int fps)
{
    std::string instead;
    std::FILE* plan = OpenInputStream("gameplan.txt", kInputFileLimit, instead);
    double seconds = 0.0;
    if (plan) {
        // Every attempt at a move costs the replay a frame; a move off the board costs no glide.
        PlanMove move;
        int read = 0;
        while ((read = ReadPlanMove(plan, move)) != EOF) {
            seconds += 1.0 / fps;
            if (read != 4 || !move.IsOnBoard())
                continue;
            float fromX = 0, fromZ = 0, toX = 0, toZ = 0;
            C3DObject::SquareToWorld(move.fromRow, move.fromColumn, fromX, fromZ);
            C3DObject::SquareToWorld(move.toRow, move.toColumn, toX, toZ);
            seconds += std::hypot(toX - fromX, toZ - fromZ);
        }
        std::fclose(plan);
    }
    return static_cast<long>(std::ceil(seconds * fps));
}

// The replay's updates in one recorded frame for a PGN game: one at the usual frame rates, more at a low
// frame rate or a high speed, so that the replay keeps its pace as the viewer's does on screen: a ply's
// glide, its end and the rest each take an update of their own, and a large step would cut them short.
// Several plies then pass in one frame when the speed asks for it.
int UpdatesPerFrame(int fps, float speed)
{
    constexpr double kMinUpdateRate = 30.0;  // updates a second of the recording
    constexpr double kUpdatesPerPly = 8.0;
    const double plySeconds = (CReplay::kMoveSeconds + CReplay::kRestSeconds) / speed;
    const double perFrame = std::max(kMinUpdateRate / fps, kUpdatesPerPly / (plySeconds * fps));
    return std::max(1, static_cast<int>(std::ceil(perFrame)));
}

void IgnoreDisplay() {}
void IgnoreReshape(int, int) {}

// The window and context as the program makes them, at the recording size; then the scene's set-up.
bool OpenScene(CChessScene& hub, const Options& options, std::string& error)
{
    int argc = 1;
    char name[] = "quillmoor-record";
    char* argv[] = {name, nullptr};
    const GLWindow window = OpenGLWindow(argc, argv, "Quillmoor record", options.width, options.height);
    // The frame loop draws by itself; the toolkit's own redisplay and reshape are not wanted.
    glutDisplayFunc(IgnoreDisplay);
    glutReshapeFunc(IgnoreReshape);
    if (!window.Ready()) {
        error = "GLEW: " + window.GlewError();
        return false;
    }
    if (!HasShadowMapSupport()) {
        error = "the OpenGL driver lacks depth textures with shadow comparison";
        return false;
    }
    for (int i = 0; i < 10; ++i)
        glutMainLoopEvent();
    const int shownWidth = glutGet(GLUT_WINDOW_WIDTH);
    const int shownHeight = glutGet(GLUT_WINDOW_HEIGHT);
    if (shownWidth != options.width || shownHeight != options.height) {
        error = "the window is " + std::to_string(shownWidth) + " x " + std::to_string(shownHeight) +
                " instead of " + std::to_string(options.width) + " x " + std::to_string(options.height) +
                " (a screen too small?)";
        return false;
    }

    // The scene reports its set-up on standard output as the program does; the recorder's console
    // shows that report only with --verbose, or when the shaders did not build or the shadows are missing.
    CConsoleCapture setupReport;
    if (!options.verbose)
        setupReport.Hold();
    const SceneStartup startup = StartScene(hub);
    const std::string report = setupReport.Release();
    GLint linked = GL_FALSE;
    glGetProgramiv(hub.shaderProgram, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE || !startup.shadowsReady)
        std::fputs(report.c_str(), stdout);
    hub.Reshape(options.width, options.height);
    return true;
}

// The frame just advanced: drawn, queued for reading back and the oldest frame read handed to the output
// (a frame late, so that the read-back overlaps the next frame's drawing).
bool RecordFrame(CFrameReader& reader, std::string& error)
{
    DrawFrame();
    reader.Queue();
    if (reader.Full() && !reader.WriteOldest(output, error))
        return false;
    glutSwapBuffers();
    glutMainLoopEvent();
    return true;
}

// The frames still being read back written, and the output made complete; false with the reason.
bool FinishOutput(CFrameReader& reader, const Options& options, std::string& error)
{
    while (reader.Waiting() && error.empty())
        reader.WriteOldest(output, error);
    return error.empty() && output.Finish(options.overwrite, error);
}

void PrintWritten(long frames, const Options& options, const CProgressBar& progress)
{
    if (options.verbose)
        std::printf("quillmoor-record: %ld frames in %.2f s, %.2f frames a second\n", frames,
                    progress.ElapsedSeconds(), frames / progress.ElapsedSeconds());
    std::printf(
        "quillmoor-record: wrote %ld frames, %d x %d at %d fps, to %s\n", frames, options.width, options.height,
        options.fps,
        PrintableText(options.output.empty() ? options.pngFolder + "/frame-*.png" : options.output).c_str());
}

int Record(CGamePacer* pacer, const Options& options)
{
    const long tailFrames = std::lround(options.holdSeconds * options.fps);
    CFrameReader reader(options.width, options.height);

    // A replay that never settles (a plan the scene keeps waiting on) must not record for ever.
    const long estimate = (pacer ? pacer->EstimateFrames(pgnPlan) : EstimateFrames(options.fps)) + tailFrames;
    const long frameLimit = 3 * estimate + 60L * options.fps;
    CProgressBar progress(estimate);
    long frames = 0;
    long lastFrame = -1;  // known once the playback is over
    std::string error;
    while (lastFrame < 0 || frames < lastFrame) {
        if (StopRequested()) {
            output.Abandon();
            std::fputc('\n', stderr);
            return Fail(StoppedMessage());
        }
        if (lastFrame < 0 && frames >= frameLimit) {
            output.Abandon();
            std::fputc('\n', stderr);
            return Fail("the replay had not ended after " + std::to_string(frames) +
                        " frames; nothing was written");
        }
        if (pacer)
            pacer->Advance();
        else
            AdvanceFrame(static_cast<float>(options.fps));
        if (!RecordFrame(reader, error)) {
            std::fputc('\n', stderr);
            return Fail(error);
        }
        ++frames;
        if (lastFrame < 0 && (pacer ? pacer->Ended() : scene->IsPlaybackOver())) {
            lastFrame = frames + tailFrames;
            progress.SetTotal(lastFrame);
        }
        progress.Show(frames);
    }
    if (!FinishOutput(reader, options, error)) {
        std::fputc('\n', stderr);
        return Fail(error);
    }
    progress.Finish(frames);
    PrintWritten(frames, options, progress);
    return 0;
}

// A game followed as it is played: frames at the video's pace in real time, since the moves come when
// they are played, until the result has arrived and the last move is shown, then --hold seconds. A stop
// signal ends it there, with a complete video of what was followed.
int RecordFollowed(const CViewer& viewer, const Options& options)
{
    const long tailFrames = std::lround(options.holdSeconds * options.fps);
    const int updates = UpdatesPerFrame(options.fps, options.speed);
    const auto frameTime = std::chrono::duration<double>(1.0 / options.fps);
    const auto start = std::chrono::steady_clock::now();
    CFrameReader reader(options.width, options.height);
    CProgressBar progress(tailFrames);
    long frames = 0;
    long lastFrame = -1;  // known once the game is over and shown
    int stoppedBy = 0;
    std::string error;
    std::printf("quillmoor-record: following %s until its result arrives or SIGINT\n",
                PrintableText(options.follow).c_str());
    std::fflush(stdout);
    while ((lastFrame < 0 || frames < lastFrame) && (stoppedBy = StopRequested()) == 0) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  frameTime * static_cast<double>(frames)));
        for (int update = 0; update < updates; ++update)
            AdvanceFrame(static_cast<float>(options.fps * updates));
        if (!RecordFrame(reader, error)) {
            std::fputc('\n', stderr);
            return Fail(error);
        }
        ++frames;
        if (lastFrame < 0 && viewer.FollowEnded() && viewer.replay.Over())
            lastFrame = frames + tailFrames;
        progress.SetTotal(lastFrame < 0 ? frames + tailFrames : lastFrame);
        progress.Show(frames);
    }
    if (stoppedBy != 0)
        ForgetStopRequest();
    if (!FinishOutput(reader, options, error)) {
        std::fputc('\n', stderr);
        return Fail(error);
    }
    progress.Finish(frames);
    if (stoppedBy != 0)
        std::printf("quillmoor-record: stopped by %s; the video holds the game as followed so far\n",
                    StopSignalName(stoppedBy));
    PrintWritten(frames, options, progress);
    return 0;
}

}  // namespace

namespace {

int Run(int argc, char** argv)
{
    // From the start: a stop signal in any stage ends the recorder with one line and nothing left behind.
    InstallStopSignals();
    Options options;
    const int status = ParseOptions(argc, argv, options);
    if (status >= 0)
        return status;
    if (options.batch.Wanted())
        return RunBatch(options.batch);
    // Output paths are the caller's, taken before the scene's folder becomes the working one.
    if (!options.output.empty())
        options.output = Absolute(options.output);
    if (!options.pngFolder.empty()) {
        options.pngFolder = Absolute(options.pngFolder);
        while (options.pngFolder.size() > 1 && options.pngFolder.back() == '/')
            options.pngFolder.pop_back();
    }

    std::string error;
    if (!CheckOutputPlace(options, error))
        return Fail(error);
    // One recorder per output; what killed ones left in its folder goes now.
    const std::string& outputPath = options.pngFolder.empty() ? options.output : options.pngFolder;
    if (!outputLock.Acquire(outputPath, error))
        return Fail(error);
    RemoveStaleTemporaries(outputPath);
    RemoveAbandonedOutputs(outputPath);
    if (!CheckExistingOutput(options, error))
        return Fail(error);
    if (!options.follow.empty()) {
        // The followed game comes from the follower's thread; the board waits in the start position.
        if (options.follow.find("://") == std::string::npos)
            options.follow = Absolute(options.follow);
        pgnGame = &pgnRead;
        if (!options.workdirGiven && !FindContentFolder(options.workdir, error))
            return Fail(error);
    } else if (!options.pgn.empty()) {
        // The game is read and checked before anything is set up, from the caller's folder.
        CPgnFile file;
        if (!file.Open(options.pgn, error) ||
            !ReadPlayableGame(file, static_cast<size_t>(options.game), pgnRead, error))
            return Fail(error);
        pgnGame = &pgnRead;
        if (!PlanGame(*pgnGame, pgnPlan, error))
            return Fail(GameName(options.pgn, static_cast<size_t>(options.game), *pgnGame) + ": " + error);
        if (!FindStretch(*pgnGame, options.from, options.to, stretch, error))
            return Fail(GameName(options.pgn, static_cast<size_t>(options.game), *pgnGame) + ": " + error);
        if (!options.workdirGiven && !FindContentFolder(options.workdir, error))
            return Fail(error);
    }
    if (chdir(options.workdir.c_str()) != 0)
        return Fail("cannot use the folder " + options.workdir + ": " + std::strerror(errno));
    if (!pgnGame && !CheckContent(options.workdir, error))
        return Fail(error);

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        if (!virtualDisplay.Start(options.width, options.height, error))
            return Fail(error);
        setenv("DISPLAY", virtualDisplay.Display().c_str(), 1);
    }

    // Like the program, the recorder never destroys its hub: its GL objects go with the context.
    scene = new CChessScene();
    CChessScene& hub = *scene;
    ilInit();
    std::optional<ImageDecoderSession> decoding(std::in_place);
    PrefetchSceneTextures();
    if (!OpenScene(hub, options, error))
        return Fail(error);
    decoding.reset();
    // A game's video shows its captions instead of the frame rate; a game plan's replay keeps the
    // program's read-out.
    hub.showReadout = options.readout || options.pgn.empty();
    // Like the hub, the viewer lives until the process ends, held where the leak checker looks.
    static CViewer* viewer = nullptr;
    std::optional<CGamePacer> pacer;
    if (pgnGame) {
        // The content folder's own game plan is not the game asked for.
        if (hub.gamePlan)
            std::fclose(hub.gamePlan);
        hub.gamePlan = nullptr;
        ViewerSettings settings;
        settings.view = options.view;
        settings.turn = options.turn;
        settings.clockPace = options.clockPace;
        settings.speed = options.moveSeconds > 0.0 ? CGamePacer::StepSpeed(options.moveSeconds) : options.speed;
        viewer = new CViewer(hub, *pgnGame, pgnPlan, settings);
        viewer->showCaptions = options.captions;
        viewer->captions.showComments = options.comments;
        // Stepped a move at a time, the replay's pause and speed say nothing of the video.
        viewer->captions.showPlayback = options.readout && options.moveSeconds == 0.0;
        if (options.follow.empty())
            pacer.emplace(hub, viewer->replay, stretch, options.moveSeconds, options.fps,
                          UpdatesPerFrame(options.fps, settings.speed));
        if (!options.from.empty() || !options.to.empty())
            std::printf("quillmoor-record: %s, from %s\n", StretchText(*pgnGame, stretch).c_str(),
                        viewer->replay.Fen().c_str());
    }
    UseViewer(viewer);
    // Like the viewer, the follower lives until the process ends; its thread leaves the stop signals to
    // the frame loop.
    static CFollower* follower = nullptr;
    if (!options.follow.empty()) {
        const StopSignalsBlocked blocked;
        follower = new CFollower(options.follow, options.choice, options.interval);
        follower->Start();
        viewer->Follow(follower);
    }

    // The output is opened only now: a scene that ends the process while loading leaves no file behind.
    // From here a stop signal is answered by the frame loop, which removes what was written.
    StopByRequest();
    const bool opened = options.output.empty()
                            ? output.OpenImages(options.pngFolder, options.width, options.height, error)
                            : output.OpenVideo(options.output, options.width, options.height, options.fps, error);
    if (!opened)
        return Fail(error);
    // A scene's very first frame draws before any frame has left its colour and the board's alpha behind,
    // brighter than every frame after it; drawn once here and not recorded, the video's first frame is
    // like the rest. (A game's pacer draws its own once it has set the game's first position.)
    if (!pacer)
        DrawFrame();
    const int recorded = follower ? RecordFollowed(*viewer, options) : Record(pacer ? &*pacer : nullptr, options);
    if (follower)
        follower->Stop();
    outputLock.Release();
    return recorded;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    return FinishStandardOutput("quillmoor-record", Run(argc, argv));
}
