// The viewer's input: keys and mouse become replay, camera and caption actions; ESC and F2 stay the
// hub's. The window's callbacks (app/callbacks) hand their events here. Uses the hub's camera: still in
// a set view unless R turns it, swung to another set view by W, B and T.
#include "viewer/viewer.h"

#include "app/chessscene.h"
#include "pgn/gameindex.h"
#include "pgn/planwriter.h"
#include "platform/droppinglines.h"
#include "platform/printable.h"
#include "viewer/overlay.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Mouse orbit: degrees per pixel dragged; pitch limits that keep the board in view (the view from
// above stands beyond the upper one until the mouse tilts it).
constexpr float kDegreesPerPixel = 0.4f;
constexpr float kMinPitch = 5.0f;
constexpr float kMaxPitch = 85.0f;
// The wheel's step and the distances it stays within (the sky box surrounds the farthest).
constexpr float kZoomStep = 1.1f;
constexpr float kMinDistance = 12.0f;
constexpr float kMaxDistance = 40.0f;
constexpr int kWheelUp = 3;
constexpr int kWheelDown = 4;
constexpr unsigned char kEscape = 27;
// What the toolkit gives for Ctrl+O and Ctrl+V: the letters' control characters.
constexpr unsigned char kControlO = 15;
constexpr unsigned char kControlV = 22;

}  // namespace

CViewer::CViewer(CChessScene& hub, PgnGame game, std::vector<PlyPlan> mainLinePlan, const ViewerSettings& settings)
    : fileGame(std::move(game)), line(fileGame), plan(std::move(mainLinePlan)), replay(hub, line, plan),
      captions(replay, font), marks(hub, replay), moveList(fileGame, linePath, replay, font), moveEntry(font),
      scene(hub), turnSpeed(hub.camera->GetYawSpeed()), engineSettings(settings.engine),
      engineTrace(std::getenv("QUILLMOOR_ENGINE_TRACE") != nullptr)
{
    ApplyPose(ViewPose(settings.view), *scene.camera);
    scene.camera->SetYawSpeed(settings.turn ? turnSpeed : 0.0f);
    replay.SetClockPace(settings.clockPace);
    replay.SetSpeed(settings.speed);
    if (engineSettings.startOn)
        StartEngine();
}

bool CViewer::ShowLine(const PgnLinePath& path, size_t ply)
{
    PgnGame followed;
    std::vector<PlyPlan> followedPlan;
    std::string error;
    if (!fileGame.FollowLine(path, followed) || !PlanGame(followed, followedPlan, error))
        return false;
    linePath = path;
    line = std::move(followed);
    plan = std::move(followedPlan);
    LineChanged(ply);
    return true;
}

void CViewer::OpenGame(PgnGame game, std::vector<PlyPlan> mainLinePlan)
{
    fileGame = std::move(game);
    linePath.clear();
    line = fileGame;
    plan = std::move(mainLinePlan);
    LineChanged(0);
}

void CViewer::SetGameFile(CPgnFile* file, size_t number)
{
    gameFile = file;
    gameNumber = number;
}

void CViewer::Follow(CFollower* gameFollower)
{
    follower = gameFollower;
    lastMoveAt = std::chrono::steady_clock::now();
    UpdateFollowState();
}

void CViewer::PollFollower()
{
    bool another = false;
    if (follower->TakeGame(arrivedGame, arrivedPlan, another)) {
        // Another game of the source (N, P) is shown as the first version of a followed game is.
        if (another)
            followedOnce = false;
        TakeFollowedGame();
    }
    if (follower->TakeStatus(followStatus))
        nextFollowState = {};
    if (linePath.empty() && replay.Ply() >= fileGame.plies.size() && seenPlies != fileGame.plies.size()) {
        seenPlies = fileGame.plies.size();
        nextFollowState = {};
    }
    if (std::chrono::steady_clock::now() >= nextFollowState)
        UpdateFollowState();
}

void CViewer::TakeFollowedGame()
{
    const size_t oldPlies = fileGame.plies.size();
    const size_t shown = replay.Ply();
    size_t same = 0;
    while (same < oldPlies && same < arrivedGame.plies.size() &&
           fileGame.plies[same].move == arrivedGame.plies[same].move)
        ++same;
    const bool grew = followedOnce && linePath.empty() && same == oldPlies;
    std::swap(fileGame, arrivedGame);
    if (arrivedGame.plies.size() != fileGame.plies.size() || same < oldPlies)
        lastMoveAt = std::chrono::steady_clock::now();
    if (grew) {
        // The moves shown stay; the replay, at the newest move or not, goes on as it would.
        line = fileGame;
        std::swap(plan, arrivedPlan);
        replay.GameGrew();
        marks.Rebuild();
        captions.Refresh();
        moveList.Refresh();
    } else {
        // The first version, or a correction: the new game at the same ply (the first at its end).
        linePath.clear();
        line = fileGame;
        std::swap(plan, arrivedPlan);
        LineChanged(followedOnce ? std::min(shown, fileGame.plies.size()) : fileGame.plies.size());
        seenPlies = std::min(seenPlies, same);
    }
    if (!followedOnce)
        seenPlies = fileGame.plies.size();
    followedOnce = true;
    nextFollowState = {};
}

// The state line's follow part, made again at most once a second while nothing else changes.
void CViewer::UpdateFollowState()
{
    const auto now = std::chrono::steady_clock::now();
    nextFollowState = now + std::chrono::seconds(1);
    std::string state;
    switch (followStatus.state) {
    case FollowStatus::State::kWaiting: state = "following " + follower->Source(); break;
    case FollowStatus::State::kLive: {
        const long seconds =
            static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - lastMoveAt).count());
        state = "live, last move " +
                (seconds < 60 ? std::to_string(seconds) + " s" : std::to_string(seconds / 60) + " min") + " ago";
        break;
    }
    case FollowStatus::State::kRetrying: {
        const long seconds = std::max(
            0L, static_cast<long>(
                    std::chrono::duration_cast<std::chrono::seconds>(followStatus.retryAt - now).count()));
        state = "reconnecting in " + std::to_string(seconds) + " s";
        break;
    }
    case FollowStatus::State::kEnded: state = "the game is over: following ended"; break;
    }
    if (!followStatus.problem.empty())
        state += " (" + followStatus.problem + ")";
    if (fileGame.plies.size() > seenPlies) {
        const size_t fresh = fileGame.plies.size() - seenPlies;
        state += ", " + std::to_string(fresh) + (fresh == 1 ? " new move" : " new moves") + " (End)";
    }
    if (state != captions.followState) {
        captions.followState = std::move(state);
        captions.Refresh();
    }
}

void CViewer::OpenNearbyGame(int step)
{
    // While following, the other games are the source's, as the follower last read it.
    if (follower) {
        follower->SwitchGame(step);
        return;
    }
    if (!gameFile)
        return;
    PgnGame game;
    std::vector<PlyPlan> gamePlan;
    std::string error;
    const size_t number = FindPlayableGame(*gameFile, gameNumber, step, game, gamePlan, error);
    if (number == 0) {
        std::fprintf(stderr, "quillmoor: %s\n", PrintableText(error).c_str());
        return;
    }
    gameNumber = number;
    OpenGame(std::move(game), std::move(gamePlan));
}

void CViewer::LineChanged(size_t ply)
{
    ++lineVersion;
    replay.GameReplaced(ply);
    marks.Rebuild();
    captions.Refresh();
    moveList.Refresh();
    UpdateTitle();
}

void CViewer::Update(float fps)
{
    if (swing.Active())
        ApplyPose(swing.Advance(fps), *scene.camera);
    if (follower)
        PollFollower();
    replay.Update(fps);
    moveEntry.Update(fps);
    if (engine)
        PollEngine();
    PollDesktop();
}

void CViewer::StartEngine()
{
    engine = std::make_unique<CEngine>(engineSettings);
    engine->SetPaused(!windowShown);
    engine->Start();
    engineStatus = EngineStatus();
    engineAnswer = EngineAnswer();
    analysedVersion = lineVersion - 1;  // the position shown is handed over at the next frame
    UpdateEngineCaption();
}

void CViewer::StopEngine()
{
    engine.reset();
    engineAnswer = EngineAnswer();
    captions.engineLine.clear();
    captions.engineFigure.clear();
    captions.Refresh();
}

void CViewer::PollEngine()
{
    bool changed = false;
    if (replay.Ply() != analysedPly || lineVersion != analysedVersion) {
        // The answer shown goes at once: it was for the position the board has left.
        analysedPly = replay.Ply();
        analysedVersion = lineVersion;
        engine->Analyse(line, analysedPly, ++positionNumber);
        engineAnswer.position = 0;
        changed = true;
        if (engineTrace)
            WriteLineOrDrop("quillmoor", "engine asked " + replay.Fen());
    }
    if (engine->TakeStatus(engineStatus)) {
        changed = true;
        if (engineTrace && engineStatus.pid > 0)
            WriteLineOrDrop("quillmoor", "engine process " + std::to_string(engineStatus.pid));
    }
    if (engine->TakeAnswer(arrivedAnswer) && arrivedAnswer.position == positionNumber) {
        std::swap(engineAnswer, arrivedAnswer);
        ShowEngineAnswer();
        changed = true;
    }
    if (changed)
        UpdateEngineCaption();
}

void CViewer::ShowEngineAnswer()
{
    if (engineTrace)
        WriteLineOrDrop("quillmoor", "engine " + replay.Fen() + " | " + engineAnswer.figure + " depth " +
                                         std::to_string(engineAnswer.depth) + " best " + engineAnswer.bestMove +
                                         " line " + engineAnswer.line);
}

// The engine's caption line: its name, depth, figure and line; or that it starts, thinks or failed.
void CViewer::UpdateEngineCaption()
{
    const bool failed = engineStatus.state == EngineStatus::State::kFailed;
    const bool shown = !failed && engineAnswer.position == positionNumber && positionNumber != 0;
    const std::string name = engineStatus.name.empty() ? engineSettings.program : engineStatus.name;
    std::string text;
    if (failed)
        text = "engine: " + engineStatus.problem;
    else if (engineStatus.state == EngineStatus::State::kStarting)
        text = "engine: starting " + name;
    else if (!shown)
        text = name + ": thinking";
    else
        text = name + ", depth " + std::to_string(engineAnswer.depth) + ": " + engineAnswer.figure + "   " +
               engineAnswer.line;
    if (engineTrace && text != captions.engineLine)
        WriteLineOrDrop("quillmoor", "engine caption: " + text);
    captions.engineLine = std::move(text);
    captions.engineFigure = shown ? engineAnswer.figure : "";
    captions.engineShare = engineAnswer.whiteShare;
    captions.Refresh();
}

// The best move as an arrow of its own colour over the annotator's, while the answer is the board's.
void CViewer::AddEngineArrow()
{
    PgnSquare from, to;
    if (!engine || engineStatus.state == EngineStatus::State::kFailed || engineAnswer.position != positionNumber ||
        !ParsePgnSquare(engineAnswer.bestMove, 0, from) || !ParsePgnSquare(engineAnswer.bestMove, 2, to))
        return;
    scene.boardArrows.push_back(BoardArrow{from.row + 1, static_cast<char>('a' + from.column), to.row + 1,
                                           static_cast<char>('a' + to.column), SquareTint::Engine});
}

void CViewer::OnWindowShown(bool shown)
{
    windowShown = shown;
    if (engine)
        engine->SetPaused(!shown);
}

void CViewer::Render()
{
    marks.Apply();
    AddEngineArrow();
    scene.Render();
    if (!showCaptions)
        return;
    const int width = scene.windowWidth;
    const int height = scene.windowHeight;
    const COverlayPass pass(width, height);
    const int bottom = CaptionsHeight();
    if (moveList.Shown(width))
        moveList.DrawInPass(width, height, bottom);
    captions.DrawInPass(width, height);
    moveEntry.DrawInPass(width, height, bottom);
}

int CViewer::CaptionsHeight()
{
    return showCaptions ? captions.PanelHeight(scene.windowWidth, scene.windowHeight) : 0;
}

void CViewer::OnKey(unsigned char key)
{
    if (moveEntry.Typing()) {
        if (moveEntry.Key(key) == CMoveEntry::Answer::Entered)
            GoToTypedMove();
        return;
    }
    switch (key) {
    case ' ': replay.TogglePause(); break;
    case '+':
    case '=': replay.Faster(); break;
    case '-': replay.Slower(); break;
    case 'r':
    case 'R': scene.camera->SetYawSpeed(scene.camera->GetYawSpeed() == 0.0f ? turnSpeed : 0.0f); break;
    case 'f':
    case 'F': scene.showReadout = !scene.showReadout; break;
    case 'h':
    case 'H': captions.showKeys = !captions.showKeys; break;
    case 'c': CopyPosition(); break;
    case 'C': CopyGame(); break;
    case 'o':
    case 'O':
    case kControlO: OpenChosenFile(); break;
    case kControlV: desktop.Paste(); break;
    case 'w':
    case 'W': ShowView(SetView::White); break;
    case 'b':
    case 'B': ShowView(SetView::Black); break;
    case 't':
    case 'T': ShowView(SetView::Top); break;
    case 'm':
    case 'M': marks.Toggle(); break;
    case 'k':
    case 'K': replay.SetClockPace(!replay.ClockPace()); break;
    case 'l':
    case 'L': moveList.Toggle(scene.windowWidth); break;
    case 'g':
    case 'G': moveEntry.Start(); break;
    case 'e':
    case 'E':
        if (engine)
            StopEngine();
        else
            StartEngine();
        break;
    case 'n':
    case 'N': OpenNearbyGame(1); break;
    case 'p':
    case 'P': OpenNearbyGame(-1); break;
    default:
        // ESC: the engine ends with the viewer, at once.
        if (key == kEscape)
            StopEngine();
        scene.OnKey(key, 0, 0);
        break;
    }
}

void CViewer::OnSpecialKey(int key)
{
    switch (key) {
    case GLUT_KEY_RIGHT: replay.Next(); break;
    case GLUT_KEY_LEFT: replay.Back(); break;
    // In a variation, Home and End return to the main line.
    case GLUT_KEY_HOME:
        if (linePath.empty() || !ShowLine({}, 0))
            replay.Start();
        break;
    case GLUT_KEY_END:
        if (linePath.empty() || !ShowLine({}, fileGame.plies.size()))
            replay.End();
        break;
    case GLUT_KEY_F1: captions.showKeys = !captions.showKeys; break;
    default:
        scene.OnSpecialKey(key, 0, 0);  // F2
        break;
    }
}

void CViewer::OnMouse(int button, int state, int x, int y)
{
    if (state == GLUT_DOWN && OnListMouse(button, x, y))
        return;
    // The mouse takes the camera over from a swing.
    if (state == GLUT_DOWN)
        swing.Stop();
    if (button == GLUT_LEFT_BUTTON) {
        dragging = state == GLUT_DOWN;
        dragX = x;
        dragY = y;
    } else if (state == GLUT_DOWN && (button == kWheelUp || button == kWheelDown)) {
        const float distance = scene.camera->GetDistance() * (button == kWheelUp ? 1.0f / kZoomStep : kZoomStep);
        scene.camera->SetDistance(std::clamp(distance, kMinDistance, kMaxDistance));
    }
}

bool CViewer::OnListMouse(int button, int x, int y)
{
    const int width = scene.windowWidth;
    const int height = scene.windowHeight;
    if (!showCaptions || !moveList.Shown(width))
        return false;
    const int bottom = CaptionsHeight();
    if (!moveList.Panel(width, height, bottom).Contains(x, y))
        return false;
    if (button == kWheelUp || button == kWheelDown)
        moveList.Scroll(button == kWheelUp ? -1 : 1, width, height, bottom);
    else if (button == GLUT_LEFT_BUTTON)
        if (const std::optional<ListedMove> move = moveList.MoveAt(x, y, width, height, bottom))
            GoToListed(*move);
    return true;
}

void CViewer::GoToListed(const ListedMove& move)
{
    if (move.path == linePath)
        replay.GoTo(move.ply);
    else
        ShowLine(move.path, move.ply);
}

void CViewer::GoToTypedMove()
{
    if (const std::optional<size_t> ply = PlyAfterMove(line, moveEntry.Text()))
        replay.GoTo(*ply);
    else
        moveEntry.ShowMessage(moveEntry.Text().empty() ? "No move number typed"
                                                       : "No move " + moveEntry.Text() + " in this line");
}

void CViewer::OnMotion(int x, int y)
{
    if (!dragging)
        return;
    CCamera& camera = *scene.camera;
    camera.SetYaw(camera.GetYaw() + (x - dragX) * kDegreesPerPixel);
    const float pitch = camera.GetPitch();
    camera.SetPitch(std::clamp(pitch + (y - dragY) * kDegreesPerPixel, kMinPitch, std::max(kMaxPitch, pitch)));
    dragX = x;
    dragY = y;
}

void CViewer::ShowView(SetView view)
{
    CCamera& camera = *scene.camera;
    camera.SetYawSpeed(0.0f);
    swing.Start(PoseOf(camera), ViewPose(view, SideFacing(camera.GetYaw())));
}

// The position the board shows or is heading for, as one FEN line (what "copy position" gives).
void CViewer::PrintPosition() const
{
    // A reader that is slow or gone must not stop the frame: the line is dropped instead, and counted.
    WriteLineOrDrop("quillmoor", replay.Fen());
}
