// quillmoor-bench: times the program's own scene with the default content in the runnable folder:
// start-up, each model's load, frames against the mandatory floor, window size and visible pieces, and
// playback cost against game length; prints a summary table. Uses the hub, the test support's GL context,
// playback board and process runner, and Google Benchmark; owns only its measurements.
#include "app/callbacks.h"
#include "app/chessscene.h"
#include "app/startup.h"
#include "app/scenefacts.h"
#include "chess/object3d.h"
#include "model/imagedecoder.h"
#include "model/modelloader.h"
#include "pgn/pgnextract.h"
#include "pgn/planwriter.h"
#include "platform/spawn.h"
#include "platform/standardstreams.h"
#include "support/glcontext.h"
#include "support/playbackboard.h"
#include "support/process.h"
#include "viewer/viewer.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>

// Every C++ allocation in the process (ours, the standard library's, the driver's compiler), counted so
// the frame benchmarks can show that a frame allocates nothing.
static std::atomic<long> newCalls{0};

void* operator new(std::size_t size)
{
    ++newCalls;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr float kFps = 60.0f;
constexpr int kFrames = 300;       // the main figures: playback, rest, floor
constexpr int kSweepFrames = 100;  // each point of the size and piece sweeps
constexpr int kWarmUpFrames = 5;   // the driver builds its shader variants in the first frames

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds this process has used, in all its threads (the renderer's too). On a machine shared with
// other work, wall time counts the waits for a core; CPU time counts only the work.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// The figures of the summary table, in milliseconds unless named otherwise.
std::map<std::string, double> table;
CChessScene* hub = nullptr;
FILE* stashedPlan = nullptr;

// The scene prints status lines (shader sources, texture names); the bench's output stays readable.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        close(devNull);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved = -1;
};

// Seconds from this process's start (the kernel's record, 10 ms steps) to now.
double SecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec * 1e-9 - std::stod(field) / sysconf(_SC_CLK_TCK);
}

// A memory line of a process's status in MB ("VmHWM:", the peak resident set; "VmRSS:"), 0 if unread.
double StatusMB(int pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024.0;
    return 0.0;
}

double PeakResidentMB(int pid)
{
    return StatusMB(pid, "VmHWM:");
}

// The program's start-up, step by step as main takes it, up to the first frame on the screen.
void StartUp()
{
    QuietStdout quiet;
    std::optional<ImageDecoderSession> decoding(std::in_place);
    PrefetchSceneTextures();
    EnsureGLContext(kWindowWidth, kWindowHeight);
    glutDisplayFunc([] {});
    table["start-up: window and context, since process start"] = SecondsSinceProcessStart() * 1e3;
    table["resident: window and context (MB)"] = StatusMB(getpid(), "VmRSS:");
    hub = new CChessScene();
    scene = hub;
    const SceneStartup startup = StartScene(*hub);
    decoding.reset();
    table["start-up: SetupShaders"] = startup.shaderSeconds * 1e3;
    table["start-up: Init"] = startup.initSeconds * 1e3;
    table["resident: after Init (MB)"] = StatusMB(getpid(), "VmRSS:");
    hub->Reshape(kWindowWidth, kWindowHeight);
    const Clock::time_point start = Clock::now();
    AdvanceFrame(kFps);
    DrawFrame();
    glutSwapBuffers();
    table["start-up: the first frame itself"] = SecondsSince(start) * 1e3;
    table["first frame after process start"] = SecondsSinceProcessStart() * 1e3;
    table["resident: after the first frame (MB)"] = StatusMB(getpid(), "VmRSS:");
}

void ResizeWindow(int width, int height)
{
    glutReshapeWindow(width, height);
    for (int i = 0; i < 200 && (glutGet(GLUT_WINDOW_WIDTH) != width || glutGet(GLUT_WINDOW_HEIGHT) != height);
         ++i) {
        glutMainLoopEvent();
        usleep(5000);
    }
    hub->Reshape(width, height);
}

// The first n/2 pieces of each side are visible, the rest hidden.
void ShowPieces(int count)
{
    for (std::list<C3DObject*>* side : {&hub->whitePieces, &hub->blackPieces}) {
        int index = 0;
        for (C3DObject* piece : *side)
            piece->SetVisible(index++ < count / 2);
    }
}

// The starting position with no move to read: the scene at rest, as after the last move.
void HoldPlan()
{
    if (hub->gamePlan) {
        stashedPlan = hub->gamePlan;
        hub->gamePlan = nullptr;
    }
}

void ResumePlan()
{
    if (stashedPlan) {
        hub->gamePlan = stashedPlan;
        stashedPlan = nullptr;
    }
}

void Frame()
{
    AdvanceFrame(kFps);
    DrawFrame();
    glutSwapBuffers();
}

// Only what every frame must do whatever it draws: the shadow map's depth clear through its framebuffer,
// the window's colour, depth and stencil clears, the wait for the picture and the swap.
void FloorFrame()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, hub->shadowFramebuffer);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, hub->windowWidth, hub->windowHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFinish();
    glutSwapBuffers();
}

// Runs the state's frames of one kind and files their mean under label, with the allocations seen.
template <typename FrameFunction>
void TimeFrames(benchmark::State& state, const std::string& label, FrameFunction frame)
{
    for (int i = 0; i < kWarmUpFrames; ++i)
        frame();
    const long newsBefore = newCalls;
    const size_t heapBefore = mallinfo2().uordblks;
    const Clock::time_point start = Clock::now();
    const double cpuStart = CpuSeconds();
    for (auto _ : state)
        frame();
    // Read before the bookkeeping below allocates anything.
    const double frameMs = SecondsSince(start) * 1e3 / double(state.iterations());
    const double cpuMs = (CpuSeconds() - cpuStart) * 1e3 / double(state.iterations());
    const double newsPerFrame = double(newCalls - newsBefore) / double(state.iterations());
    const double heapGrowth = double(mallinfo2().uordblks) - double(heapBefore);
    table[label] = frameMs;
    table["cpu: " + label] = cpuMs;
    state.counters["cpu ms"] = cpuMs;
    state.counters["news/frame"] = newsPerFrame;
    state.counters["heap growth B"] = heapGrowth;
    state.counters["fps"] = 1e3 / frameMs;
}

std::string SizeName(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

void BM_FrameAtRest(benchmark::State& state)
{
    HoldPlan();
    ShowPieces(32);
    ResizeWindow(kWindowWidth, kWindowHeight);
    TimeFrames(state, "frame at rest 1024x768, 32 pieces", Frame);
}

void BM_Floor(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    ResizeWindow(width, height);
    TimeFrames(state, "floor " + SizeName(width, height), FloorFrame);
}

void BM_FrameBySize(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    HoldPlan();
    ShowPieces(32);
    ResizeWindow(width, height);
    TimeFrames(state, "frame " + SizeName(width, height), Frame);
}

void BM_FrameByPieces(benchmark::State& state)
{
    HoldPlan();
    ShowPieces(int(state.range(0)));
    ResizeWindow(kWindowWidth, kWindowHeight);
    TimeFrames(state, "frame 1024x768, " + std::to_string(state.range(0)) + " pieces", Frame);
    ShowPieces(32);
}

// The game's first moves from the starting position (run after the at-rest benchmarks, which need it).
void BM_FrameDuringPlayback(benchmark::State& state)
{
    ResumePlan();
    ShowPieces(32);
    ResizeWindow(kWindowWidth, kWindowHeight);
    TimeFrames(state, "frame during playback 1024x768", Frame);
}

// Update alone over a whole game of the given number of moves (a knight going back and forth): the cost
// per frame must not grow with the game.
void BM_PlaybackUpdate(benchmark::State& state)
{
    std::string plan;
    for (int move = 0; move < state.range(0); move += 4)
        plan += "g1 f3\ng8 f6\nf3 g1\nf6 g8\n";
    for (auto _ : state) {
        PlaybackBoard board(plan);
        board.scene.UpdateCameraMatrices();
        long frames = 0;
        const Clock::time_point start = Clock::now();
        while (!board.scene.IsPlaybackOver() || frames == 0) {
            board.scene.Update(kFps);
            ++frames;
        }
        const double perFrame = SecondsSince(start) / double(frames);
        state.SetIterationTime(perFrame);
        state.counters["frames"] = double(frames);
        table["Update per frame, game of " + std::to_string(state.range(0)) + " moves (us)"] = perFrame * 1e6;
    }
}

// One model file with its textures (the path as board setup hands it to the loader, and with an image
// decoder session as board setup holds one); every load makes new GL objects, so each is loaded once.
void BM_LoadModel(benchmark::State& state)
{
    const std::string path = std::string("models/") + scenefacts::kModelFiles[state.range(0)].name + ".3ds";
    for (auto _ : state) {
        QuietStdout quiet;
        C3DModel model;
        const Clock::time_point start = Clock::now();
        {
            ImageDecoderSession decoding;
            model.Load(path.c_str());
        }
        table[std::string("load ") + scenefacts::kModelFiles[state.range(0)].name] = SecondsSince(start) * 1e3;
    }
    state.SetLabel(scenefacts::kModelFiles[state.range(0)].name);
}

// The viewer on the default game's final position (three caption lines: players, moves, result; the last
// move's two squares marked; the move list scrolled to the last move): its frame with no overlay, with the
// captions, with the key list too, with the board marks alone, with the marks and the captions, with all
// of them, and with the captions and the move list, alone and with the marks (what the viewer shows by
// default in its 1024 x 768 window). Run last: it moves the pieces.
CViewer* ViewerAtTheEnd()
{
    static PgnGame game;
    static std::vector<PlyPlan> plan;
    static CViewer* viewer = nullptr;
    if (viewer == nullptr) {
        std::vector<PgnGame> games;
        std::string error;
        if (!ReadPgnGames(QUILLMOOR_DEFAULT_GAME, games, error) || games.empty() ||
            !PlanGame(games[0], plan, error)) {
            std::fprintf(stderr, "quillmoor-bench: the default game: %s\n", error.c_str());
            return nullptr;
        }
        game = games[0];
        HoldPlan();
        ShowPieces(32);
        viewer = new CViewer(*hub, game, plan);
        viewer->replay.End();
        UseViewer(viewer);  // from here every Frame() is the viewer's
    }
    return viewer;
}

struct ViewerOverlay {
    const char* label;
    bool captions;
    bool keys;
    bool marks;
    bool list = false;
};

const ViewerOverlay kViewerOverlays[] = {
    {"viewer frame, no captions", false, false, false},
    {"viewer frame, captions", true, false, false},
    {"viewer frame, captions and keys", true, true, false},
    {"viewer frame, marks", false, false, true},
    {"viewer frame, marks and captions", true, false, true},
    {"viewer frame, marks, captions and keys", true, true, true},
    {"viewer frame, captions and move list", true, false, false, true},
    {"viewer frame, marks, captions and move list", true, false, true, true},
};

void ShowOverlay(CViewer& viewer, const ViewerOverlay& overlay)
{
    viewer.showCaptions = overlay.captions;
    viewer.captions.showKeys = overlay.keys;
    viewer.marks.shown = overlay.marks;
    viewer.moveList.Show(overlay.list);
}

void BM_ViewerFrame(benchmark::State& state)
{
    const ViewerOverlay& overlay = kViewerOverlays[state.range(0)];
    CViewer* viewer = ViewerAtTheEnd();
    if (viewer == nullptr) {
        state.SkipWithError("no default game");
        return;
    }
    ResizeWindow(kWindowWidth, kWindowHeight);
    ShowOverlay(*viewer, overlay);
    TimeFrames(state, overlay.label, Frame);
}

// The recorder against the viewer, side by side in one run at one size: the default game's first ten moves
// at speed 16 (with the recorder's still second before them and two after: about 170 frames) drawn
// here by the viewer as quillmoor-record shows it (captions, marks and move list, no read-out; update,
// draw and swap, as the viewer's own frame loop), then recorded by the real quillmoor-record into an MP4
// and into PNG frames in the same window size, then drawn here again. The recorder's figure is its own
// (--verbose): its frames from the first one drawn to the output in place. The load average goes with each.
constexpr float kRecordSpeed = 16.0f;
constexpr float kRecordFps = 30.0f;

// Frames a second of the viewer over `frames` frames of the default game from its start.
double ViewerRate(long frames)
{
    static PgnGame game;
    static std::vector<PlyPlan> plan;
    std::vector<PgnGame> games;
    std::string error;
    if (!ReadPgnGames(QUILLMOOR_DEFAULT_GAME, games, error) || games.empty() || !PlanGame(games[0], plan, error))
        return 0.0;
    game = games[0];
    ViewerSettings settings;
    settings.speed = kRecordSpeed;
    // Each run a viewer of its own from the game's start, held where the leak checker looks.
    static std::vector<CViewer*> viewers;
    viewers.push_back(new CViewer(*hub, game, plan, settings));
    UseViewer(viewers.back());
    hub->showReadout = false;
    for (int i = 0; i < kWarmUpFrames; ++i)
        DrawFrame();
    const Clock::time_point start = Clock::now();
    for (long frame = 0; frame < frames; ++frame) {
        AdvanceFrame(kRecordFps);
        DrawFrame();
        glutSwapBuffers();
        glutMainLoopEvent();
    }
    const double rate = double(frames) / SecondsSince(start);
    hub->showReadout = true;
    return rate;
}

double LoadAverage()
{
    double load[1] = {-1.0};
    getloadavg(load, 1);
    return load[0];
}

// Runs the recorder; its frames and frames a second from its --verbose line, 0 when it failed.
double RecorderRate(const std::vector<std::string>& output, const std::string& size, long& frames)
{
    std::vector<std::string> argv = {QUILLMOOR_RECORD_BINARY, "--verbose",           "--overwrite",
                                     "--workdir=.",           "--speed=16",          "--to=10",
                                     "--size=" + size,        QUILLMOOR_DEFAULT_GAME};
    argv.insert(argv.end(), output.begin(), output.end());
    const ProcessResult result = RunProcess(argv, ".", {}, 1200);
    // The scene's set-up report before it may not end in a line break.
    double seconds = 0.0, rate = 0.0;
    for (size_t at = result.out.find("quillmoor-record: "); at != std::string::npos;
         at = result.out.find("quillmoor-record: ", at + 1))
        if (std::sscanf(result.out.c_str() + at, "quillmoor-record: %ld frames in %lf s, %lf", &frames, &seconds,
                        &rate) == 3)
            return rate;
    std::fprintf(stderr, "quillmoor-bench: the recorder failed: %s\n", result.err.c_str());
    frames = 0;
    return 0.0;
}

void BM_RecorderAgainstViewer(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    const std::string size = SizeName(width, height);
    char folder[] = "/tmp/quillmoor-bench-record-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ResizeWindow(width, height);
    for (auto _ : state) {
        long frames = 0;
        const double loadMp4 = LoadAverage();
        const double mp4 = RecorderRate({std::string(folder) + "/replay.mp4"}, size, frames);
        const double loadViewer = LoadAverage();
        const double viewerFirst = frames > 0 ? ViewerRate(frames) : 0.0;
        const double loadPng = LoadAverage();
        const double png = RecorderRate({"--png", std::string(folder) + "/frames"}, size, frames);
        const double viewerSecond = frames > 0 ? ViewerRate(frames) : 0.0;
        const double viewer = (viewerFirst + viewerSecond) / 2.0;
        state.SetIterationTime(frames / std::max(mp4, 1e-9));
        const std::string label = "recorder " + size + ": ";
        table[label + "viewer fps (two runs' mean)"] = viewer;
        table[label + "viewer fps, first run"] = viewerFirst;
        table[label + "viewer fps, second run"] = viewerSecond;
        table[label + "mp4 fps"] = mp4;
        table[label + "png fps"] = png;
        table[label + "mp4 / viewer (%)"] = viewer > 0.0 ? mp4 / viewer * 100.0 : 0.0;
        table[label + "png / viewer (%)"] = viewer > 0.0 ? png / viewer * 100.0 : 0.0;
        table[label + "load average at the mp4 run"] = loadMp4;
        table[label + "load average at the viewer's first run"] = loadViewer;
        table[label + "load average at the png run"] = loadPng;
        state.counters["frames"] = double(frames);
        state.counters["viewer fps"] = viewer;
        state.counters["mp4 fps"] = mp4;
        state.counters["png fps"] = png;
        state.counters["mp4 %"] = viewer > 0.0 ? mp4 / viewer * 100.0 : 0.0;
        state.counters["png %"] = viewer > 0.0 ? png / viewer * 100.0 : 0.0;
        state.counters["load mp4"] = loadMp4;
        state.counters["load viewer"] = loadViewer;
        state.counters["load png"] = loadPng;
    }
    std::filesystem::remove_all(folder);
}

// One overlay and none in turns, a frame each: on a machine shared with other work both see the same
// load, so their difference holds where the separate runs above drift by more than it. The overlay's
// share of the bare frame in percent, wall and CPU time.
void BM_ViewerOverlayInTurns(benchmark::State& state)
{
    const ViewerOverlay& overlay = kViewerOverlays[state.range(0)];
    CViewer* viewer = ViewerAtTheEnd();
    if (viewer == nullptr) {
        state.SkipWithError("no default game");
        return;
    }
    ResizeWindow(kWindowWidth, kWindowHeight);
    const ViewerOverlay* const turns[2] = {&kViewerOverlays[0], &overlay};
    for (int i = 0; i < kWarmUpFrames; ++i)
        for (const ViewerOverlay* shown : turns) {
            ShowOverlay(*viewer, *shown);
            Frame();
        }
    double wall[2] = {};
    double cpu[2] = {};
    for (auto _ : state)
        for (int turn = 0; turn < 2; ++turn) {
            ShowOverlay(*viewer, *turns[turn]);
            const Clock::time_point start = Clock::now();
            const double cpuStart = CpuSeconds();
            Frame();
            wall[turn] += SecondsSince(start);
            cpu[turn] += CpuSeconds() - cpuStart;
        }
    const std::string label = std::string(overlay.label).substr(std::string("viewer frame, ").size());
    table["share in turns: " + label + " (%)"] = (wall[1] / wall[0] - 1.0) * 100.0;
    table["share in turns, cpu: " + label + " (%)"] = (cpu[1] / cpu[0] - 1.0) * 100.0;
    state.counters["share %"] = (wall[1] / wall[0] - 1.0) * 100.0;
    state.counters["cpu share %"] = (cpu[1] / cpu[0] - 1.0) * 100.0;
}

// The engine's cost to the viewer's frame rate, side by side in one run: the viewer at the default game's
// end with what it shows by default (captions, marks, move list), its frames timed in blocks with the
// engine off and on by turns (E, as the user switches it: stockfish on one thread less than the cores,
// thinking about the position shown), so that both see the same load. Each way's frames a second, the
// rate lost in percent and the load average at the end.
constexpr int kEngineBlockFrames = 60;
constexpr double kEngineWarmUpSeconds = 1.0;

void BM_EngineAgainstViewer(benchmark::State& state)
{
    CViewer* viewer = ViewerAtTheEnd();
    if (viewer == nullptr) {
        state.SkipWithError("no default game");
        return;
    }
    if (FindProgram("stockfish").empty() && access("/usr/games/stockfish", X_OK) != 0) {
        state.SkipWithError("no stockfish (make test installs it)");
        return;
    }
    ResizeWindow(kWindowWidth, kWindowHeight);
    ShowOverlay(*viewer, kViewerOverlays[7]);
    double seconds[2] = {};
    long frames[2] = {};
    for (auto _ : state)
        for (int engineOn = 0; engineOn < 2; ++engineOn) {
            if (engineOn) {
                // The engine started and past its first depths, as it is while the user looks on.
                viewer->OnKey('e');
                const Clock::time_point warm = Clock::now();
                while (SecondsSince(warm) < kEngineWarmUpSeconds)
                    Frame();
            }
            const Clock::time_point start = Clock::now();
            for (int frame = 0; frame < kEngineBlockFrames; ++frame)
                Frame();
            seconds[engineOn] += SecondsSince(start);
            frames[engineOn] += kEngineBlockFrames;
            if (engineOn)
                viewer->OnKey('e');
        }
    const double off = double(frames[0]) / seconds[0];
    const double on = double(frames[1]) / seconds[1];
    double load[1] = {-1.0};
    getloadavg(load, 1);
    table["engine: viewer fps, engine off"] = off;
    table["engine: viewer fps, engine on"] = on;
    table["engine: frame rate lost (%)"] = (1.0 - on / off) * 100.0;
    table["engine: load average"] = load[0];
    state.counters["fps off"] = off;
    state.counters["fps on"] = on;
    state.counters["lost %"] = (1.0 - on / off) * 100.0;
    state.counters["load"] = load[0];
}

void RegisterAll()
{
    using benchmark::kMillisecond;
    benchmark::RegisterBenchmark("FrameAtRest", BM_FrameAtRest)
        ->Iterations(kFrames)
        ->UseRealTime()
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("FrameByPieces", BM_FrameByPieces)
        ->Arg(16)
        ->Arg(0)
        ->Iterations(kSweepFrames)
        ->UseRealTime()
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("Floor", BM_Floor)
        ->Args({kWindowWidth, kWindowHeight})
        ->Iterations(kFrames)
        ->UseRealTime()
        ->Unit(kMillisecond);
    // 128 x 96: so few pixels that the frame is the vertex and triangle work.
    for (const auto& size : {std::pair<int, int>{128, 96}, {640, 480}, {1280, 720}, {1920, 1080}}) {
        benchmark::RegisterBenchmark("FrameBySize", BM_FrameBySize)
            ->Args({size.first, size.second})
            ->Iterations(kSweepFrames)
            ->UseRealTime()
            ->Unit(kMillisecond);
        benchmark::RegisterBenchmark("Floor", BM_Floor)
            ->Args({size.first, size.second})
            ->Iterations(kSweepFrames)
            ->UseRealTime()
            ->Unit(kMillisecond);
    }
    benchmark::RegisterBenchmark("FrameDuringPlayback", BM_FrameDuringPlayback)
        ->Iterations(kFrames)
        ->UseRealTime()
        ->Unit(kMillisecond);
    benchmark::RegisterBenchmark("PlaybackUpdate", BM_PlaybackUpdate)
        ->Arg(40)
        ->Arg(400)
        ->Arg(4000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("LoadModel", BM_LoadModel)
        ->DenseRange(0, scenefacts::kModelCount - 1)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(kMillisecond);
    // The overlay's cost against the same frame without it.
    benchmark::RegisterBenchmark("ViewerFrame", BM_ViewerFrame)
        ->DenseRange(0, static_cast<int>(std::size(kViewerOverlays)) - 1)
        ->Iterations(kFrames)
        ->UseRealTime()
        ->Unit(kMillisecond);
    // The same in turns: the marks alone, the marks and the captions, all three, the captions and the move
    // list, and these with the marks (the viewer's default).
    benchmark::RegisterBenchmark("ViewerFrameInTurns", BM_ViewerOverlayInTurns)
        ->Arg(3)
        ->Arg(4)
        ->Arg(5)
        ->Arg(6)
        ->Arg(7)
        ->Iterations(kFrames)
        ->UseRealTime()
        ->Unit(kMillisecond);
    // The engine off and on by turns, six times each.
    benchmark::RegisterBenchmark("EngineAgainstViewer", BM_EngineAgainstViewer)
        ->Iterations(6)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    // Last: its viewers replace the one at the end of the game.
    benchmark::RegisterBenchmark("RecorderAgainstViewer", BM_RecorderAgainstViewer)
        ->Args({kWindowWidth, kWindowHeight})
        ->Args({480, 360})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
}

// The real program, left running for a while in the runnable folder: its peak resident memory.
void MeasureProgram()
{
    RunningProcess program({QUILLMOOR_BINARY}, ".");
    double peak = 0.0;
    for (int i = 0; i < 16 && program.Running(); ++i) {
        usleep(500000);
        peak = std::max(peak, PeakResidentMB(program.Pid()));
    }
    table["program peak resident after 8 s (MB)"] = peak;
}

// Only what was measured: a filtered run leaves out the rows of the benchmarks it skipped.
void PrintTable()
{
    const auto frame = table.find("frame at rest 1024x768, 32 pieces");
    const auto floor = table.find("floor 1024x768");
    if (frame != table.end() && floor != table.end() && floor->second > 0.0)
        table["ratio frame at rest / floor 1024x768"] = frame->second / floor->second;
    const auto cpuFrame = table.find("cpu: frame at rest 1024x768, 32 pieces");
    const auto cpuFloor = table.find("cpu: floor 1024x768");
    if (cpuFrame != table.end() && cpuFloor != table.end() && cpuFloor->second > 0.0)
        table["ratio cpu: frame at rest / floor 1024x768"] = cpuFrame->second / cpuFloor->second;
    // Wall time and, steadier on a machine shared with other work, CPU time.
    for (const std::string prefix : {"", "cpu: "}) {
        const auto bare = table.find(prefix + kViewerOverlays[0].label);
        for (const ViewerOverlay& overlay : kViewerOverlays) {
            const auto withOverlay = table.find(prefix + overlay.label);
            if (&overlay != &kViewerOverlays[0] && bare != table.end() && withOverlay != table.end() &&
                bare->second > 0.0)
                table["ratio " + prefix + overlay.label + " / none"] = withOverlay->second / bare->second;
        }
    }
    const auto small = table.find("frame 128x96");
    const auto smallFloor = table.find("floor 128x96");
    if (small != table.end() && smallFloor != table.end() && smallFloor->second > 0.0)
        table["ratio frame / floor 128x96"] = small->second / smallFloor->second;
    double loads = 0.0;
    int loaded = 0;
    for (const scenefacts::ModelFile& model : scenefacts::kModelFiles) {
        const auto load = table.find(std::string("load ") + model.name);
        if (load != table.end()) {
            loads += load->second;
            ++loaded;
        }
    }
    if (loaded == scenefacts::kModelCount)
        table["load: all fourteen models"] = loads;

    double load[3] = {};
    if (getloadavg(load, 3) < 0)
        load[0] = -1.0;
    std::printf("\nquillmoor-bench summary (ms unless named; load average %.2f %.2f %.2f)\n", load[0], load[1],
                load[2]);
    for (const auto& [name, value] : table)
        std::printf("  %-52s %10.2f\n", name.c_str(), value);
}

}  // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    StartUp();
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ResumePlan();
    MeasureProgram();
    PrintTable();
    return FinishStandardOutput("quillmoor-bench", 0);
}
