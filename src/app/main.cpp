// Process entry: the hub, the window and its context (app/glwindow), the GL defaults, the shader program
// and the scene, then the toolkit's main loop for good. Without arguments it is the plain replay of the working
// folder's game plan; with arguments, the viewer of a PGN game (or the replay of a given plan) with the
// content found beside the executable or in the installed data folder.
#include "app/callbacks.h"
#include "app/chessscene.h"
#include "app/glwindow.h"
#include "app/startup.h"
#include "app/windowtitle.h"
#include "pgn/gameindex.h"
#include "pgn/planwriter.h"
#include "model/imagedecoder.h"
#include "platform/cmdline.h"
#include "platform/datadir.h"
#include "platform/inputfile.h"
#include "platform/printable.h"
#include "platform/standardstreams.h"
#include "viewer/viewer.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <IL/il.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const ProgramHelp kHelp = {
    "quillmoor", "usage: quillmoor [options] [GAME.pgn]\n       quillmoor [options] --follow=SOURCE\n",
    "Replays a game of chess in 3D. Without arguments: the plain replay of gameplan.txt in the working\n"
    "folder. With a PGN file: the viewer of its first game (keys: H or F1 in the window).\n"
    "  -g, --game=N     replay game N of the file (from 1; default 1)\n"
    "  -l, --list       print the file's games (number, players, event, date, result) and exit\n"
    "  -p, --plan=FILE  replay a game-plan file (one move a line, such as \"e2 e4\")\n"
    "      --view=VIEW  the camera's first view of a PGN game: white (default), black or top\n"
    "      --turn       the camera turns round the board from the start (R turns it on and off)\n"
    "      --speed=X    the starting speed of a PGN game: 1/4, 1/2, 1, 2, 4, 8 or 16 (also 0.25, 0.5;\n"
    "                   default 1, a move a second and a second's rest)\n"
    "      --clock      replay in the game's own time, from its clocks (K switches it)\n"
    "      --follow=SOURCE  follow a game as it is played: a PGN file that a broadcast rewrites, read\n"
    "                   again whenever it changes, or an http:// or https:// URL of one; the game is\n"
    "                   --game N, or the one --white and --black name, or else the first without a result\n"
    "      --interval=S  seconds between two fetches of a URL (default 5, at least 1)\n"
    "      --white=NAME, --black=NAME  the followed game's players (part of the name, any case)\n"
    "      --engine     analyse the position shown with a UCI engine from the start (E switches it)\n"
    "      --engine-path=PROGRAM  the UCI engine to run (default stockfish, found on PATH)\n"
    "      --engine-option=NAME=VALUE  an engine option, such as Threads=2 or Hash=128 (default: one\n"
    "                   thread less than the cores, at least one, and 64 MB of hash); may be repeated\n"
    "  -h, --help       print this help and exit\n"
    "  -V, --version    print the version and exit\n"
    "The models and shaders are found beside the program or in the installed data folder.\n"};

// What the arguments asked for, ready before the window opens.
struct ViewerStart {
    std::unique_ptr<CPgnFile> file;  // kept open for N and P
    size_t number = 1;
    std::optional<PgnGame> game;
    std::vector<PlyPlan> plan;
    std::FILE* planFile = nullptr;  // --plan
    ViewerSettings settings;
    std::string follow;  // --follow's source
    FollowChoice choice;
    int interval = 5;  // --interval, for a URL
};

// getopt_long's values for the options without a short form.
enum LongOnlyOption {
    kViewOption = 1000,
    kTurnOption,
    kSpeedOption,
    kClockOption,
    kFollowOption,
    kWhiteOption,
    kBlackOption,
    kIntervalOption,
    kEngineOption,
    kEnginePathOption,
    kEngineSettingOption
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "quillmoor: %s\n", PrintableText(message).c_str());
    return 1;
}

// Options, the game and the content folder (made the working folder). Returns -1 to go on with the
// window, otherwise the exit status.
int PrepareViewer(int argc, char** argv, ViewerStart& start)
{
    long number = 1;
    bool list = false;
    std::string planPath;
    bool viewerOptions = false;
    bool intervalGiven = false;
    bool engineOptions = false;
    const std::vector<option> options =
        LongOptions({{"game", required_argument, nullptr, 'g'},
                     {"list", no_argument, nullptr, 'l'},
                     {"plan", required_argument, nullptr, 'p'},
                     {"view", required_argument, nullptr, kViewOption},
                     {"turn", no_argument, nullptr, kTurnOption},
                     {"speed", required_argument, nullptr, kSpeedOption},
                     {"clock", no_argument, nullptr, kClockOption},
                     {"follow", required_argument, nullptr, kFollowOption},
                     {"white", required_argument, nullptr, kWhiteOption},
                     {"black", required_argument, nullptr, kBlackOption},
                     {"interval", required_argument, nullptr, kIntervalOption},
                     {"engine", no_argument, nullptr, kEngineOption},
                     {"engine-path", required_argument, nullptr, kEnginePathOption},
                     {"engine-option", required_argument, nullptr, kEngineSettingOption}});
    const std::string shortOptions = ShortOptions("g:lp:");
    int opt = 0;
    while ((opt = getopt_long(argc, argv, shortOptions.c_str(), options.data(), nullptr)) != -1) {
        if (opt == 'g') {
            if (!ParseNumber(optarg, 1, LONG_MAX, number))
                return UsageError(kHelp, "--game needs a game number from 1 up");
            start.choice.number = static_cast<size_t>(number);
        } else if (opt == 'l') {
            list = true;
        } else if (opt == 'p') {
            planPath = optarg;
        } else if (opt == kViewOption) {
            if (!ParseView(optarg, start.settings.view))
                return UsageError(kHelp, "--view needs white, black or top");
            viewerOptions = true;
        } else if (opt == kTurnOption) {
            start.settings.turn = true;
            viewerOptions = true;
        } else if (opt == kClockOption) {
            start.settings.clockPace = true;
            viewerOptions = true;
        } else if (opt == kFollowOption) {
            start.follow = optarg;
        } else if (opt == kWhiteOption) {
            start.choice.white = optarg;
        } else if (opt == kBlackOption) {
            start.choice.black = optarg;
        } else if (opt == kIntervalOption) {
            long seconds = 0;
            if (!ParseNumber(optarg, 1, 3600, seconds))
                return UsageError(kHelp, "--interval needs a number of seconds from 1 to 3600");
            start.interval = static_cast<int>(seconds);
            intervalGiven = true;
        } else if (opt == kEngineOption) {
            start.settings.engine.startOn = true;
            engineOptions = true;
        } else if (opt == kEnginePathOption) {
            if (*optarg == '\0')
                return UsageError(kHelp, "--engine-path needs a program");
            start.settings.engine.program = optarg;
            engineOptions = true;
        } else if (opt == kEngineSettingOption) {
            const std::string setting = optarg;
            const size_t equals = setting.find('=');
            if (equals == 0 || equals == std::string::npos || setting.find('\n') != std::string::npos)
                return UsageError(kHelp, "--engine-option needs NAME=VALUE");
            start.settings.engine.options.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
            engineOptions = true;
        } else if (opt == kSpeedOption) {
            if (!ParseSpeed(optarg, start.settings.speed))
                return UsageError(kHelp, "--speed needs 1/4, 1/2, 1, 2, 4, 8 or 16");
            viewerOptions = true;
        } else {
            return HandleSharedOption(opt, kHelp);
        }
    }
    if (argc - optind > 1)
        return UsageError(kHelp, "give one PGN file");
    const std::string path = optind < argc ? argv[optind] : "";
    if (!planPath.empty() && (!path.empty() || list))
        return UsageError(kHelp, "--plan replays a game plan; give no PGN file with it");
    if (!planPath.empty() && viewerOptions)
        return UsageError(kHelp, "--view, --turn, --speed and --clock are for a PGN game, not --plan");
    if (!planPath.empty() && engineOptions)
        return UsageError(kHelp, "--engine, --engine-path and --engine-option are for a PGN game, not --plan");
    if (!start.follow.empty() && (!path.empty() || list || !planPath.empty()))
        return UsageError(kHelp, "--follow follows one source; give no PGN file, --list or --plan with it");
    if (start.follow.empty() && (!start.choice.white.empty() || !start.choice.black.empty() || intervalGiven))
        return UsageError(kHelp, "--white, --black and --interval are for --follow");
    if (planPath.empty() && path.empty() && start.follow.empty())
        return UsageError(kHelp, "give a PGN file");

    std::string error;
    if (!start.follow.empty()) {
        // The followed game comes from the follower's thread; the board waits in the start position. The
        // working folder becomes the content's below: a relative file name is made absolute first.
        start.game.emplace();
        if (start.follow[0] != '/' && start.follow.find("://") == std::string::npos) {
            char here[PATH_MAX];
            if (!getcwd(here, sizeof here))
                return Fail(std::string("cannot tell the working folder: ") + std::strerror(errno));
            start.follow = std::string(here) + "/" + start.follow;
        }
    } else if (!planPath.empty()) {
        // Only a regular file: the plan is read a move a frame, and a FIFO or a device would stall the frames.
        std::string instead;
        start.planFile = OpenInputStream(planPath.c_str(), kInputFileLimit, instead);
        if (!start.planFile)
            return Fail(instead.empty() ? "cannot read " + planPath + ": " + std::strerror(errno) : instead);
    } else {
        start.file = std::make_unique<CPgnFile>();
        if (!start.file->Open(path, error))
            return Fail(error);
        if (list) {
            const auto write = [](const std::string& line) { return std::fputs(line.c_str(), stdout) >= 0; };
            if (!ListPgnGames(*start.file, write, error))
                return Fail(error.empty() ? std::string("cannot write the list: ") + std::strerror(errno) : error);
            return 0;
        }
        start.number = static_cast<size_t>(number);
        start.game.emplace();
        if (!ReadPlayableGame(*start.file, start.number, *start.game, error))
            return Fail(error);
        if (!PlanGame(*start.game, start.plan, error))
            return Fail(GameName(path, start.number, *start.game) + ": " + error);
    }

    std::string folder;
    if (!FindContentFolder(folder, error))
        return Fail(error);
    if (chdir(folder.c_str()) != 0)
        return Fail("cannot use the folder " + folder + ": " + std::strerror(errno));
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    // With arguments the program reads its own options; the toolkit gets none of them.
    ViewerStart start;
    const bool viewing = argc > 1;
    int toolkitArgc = viewing ? 1 : argc;
    if (viewing) {
        const int status = PrepareViewer(argc, argv, start);
        if (status >= 0)
            return FinishStandardOutput(kHelp.name, status);
    }
    // The window's console lines are for whoever reads them; a reader that leaves ends nothing.
    signal(SIGPIPE, SIG_IGN);

    scene = new CChessScene();
    ilInit();
    // The textures are decoded while the window, the context and the shader program are made.
    std::optional<ImageDecoderSession> decoding(std::in_place);
    PrefetchSceneTextures();

    const GLWindow window = OpenGLWindow(toolkitArgc, argv, "Quillmoor", kWindowWidth, kWindowHeight);
    if (!window.Ready()) {
        std::fprintf(stderr, "Error: %s\n", window.GlewError().c_str());
        glutDestroyWindow(window.id);
        char temp = 0;
        if (std::scanf("%c", &temp) < 0) {
            // End of input: nothing to wait for.
        }
        std::exit(0);
    }
    std::printf("Status: Using GLEW %s\n", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));

    if (!HasShadowMapSupport()) {
        std::exit(1);
    }

    StartScene(*scene);
    decoding.reset();

    if (viewing) {
        // The texture lines end without a line break; the viewer's own lines (C) start on a fresh one.
        std::printf("\n");
        std::fflush(stdout);
        // The working folder is now the content's: its gameplan.txt is not the one asked for.
        if (scene->gamePlan)
            std::fclose(scene->gamePlan);
        scene->gamePlan = start.planFile;
    }
    // Never destroyed, like the hub it drives.
    if (start.game) {
        CViewer* viewer = new CViewer(*scene, std::move(*start.game), start.plan, start.settings);
        viewer->SetGameFile(start.file.get(), start.number);
        viewer->SetTitleSink(SetWindowTitle);
        if (!start.follow.empty()) {
            CFollower* follower = new CFollower(start.follow, start.choice, start.interval);
            follower->Start();
            viewer->Follow(follower);
        }
        UseViewer(viewer);
    }
    RegisterCallbacks();
    StartFrameTimer();
    glutMainLoop();
    return 0;
}
