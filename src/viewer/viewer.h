// The viewer: one game replayed on the hub with the viewer's keys, mouse and captions. Owns the replay,
// the captions and the camera's set views; the hub stays the scene's owner and the replay's engine.
#pragma once

#include "viewer/captions.h"
#include "viewer/desktopactions.h"
#include "viewer/engine.h"
#include "viewer/follower.h"
#include "viewer/moveentry.h"
#include "viewer/movelist.h"
#include "viewer/movemarks.h"
#include "viewer/replay.h"
#include "viewer/views.h"

#include <functional>
#include <memory>

class CChessScene;
class CPgnFile;

// How the viewer starts: --view, --turn, --speed, --clock and the engine's options.
struct ViewerSettings {
    SetView view = SetView::White;
    bool turn = false;       // the camera's turn on from the start
    float speed = 1.0f;      // one of the replay's speeds
    bool clockPace = false;  // the game's own time from the start (--clock; K switches it)
    EngineSettings engine;   // --engine, --engine-path, --engine-option (E switches the analysis)
};

class CViewer {
    // The game of the file, the line of it on the board (its main line, or a variation entered) and that
    // line's plan. First, so that they are made before the replay that shows them.
    PgnGame fileGame;
    PgnLinePath linePath;
    PgnGame line;
    std::vector<PlyPlan> plan;
    // The text's font, one for everything the viewer writes over the scene; made before what draws with it.
    CTextRenderer font;

public:
    // The scene must be initialised; the plan is the game's main line's. The camera stands still in the
    // settings' view unless they ask for the turn.
    CViewer(CChessScene& hub, PgnGame game, std::vector<PlyPlan> mainLinePlan,
            const ViewerSettings& settings = {});

    // The game as the file has it, with every variation, and the path of the line shown (empty: the main line).
    const PgnGame& FileGame() const { return fileGame; }
    const PgnLinePath& LinePath() const { return linePath; }
    // Shows the line the path names, at the position after its first `ply` plies, at once. False, changing
    // nothing, when the game has no such line or its moves cannot be planned.
    bool ShowLine(const PgnLinePath& path, size_t ply);
    // Another game in place of this one (N and P): its start position at once; the camera, the speed and
    // what is shown or hidden stay as they are.
    void OpenGame(PgnGame game, std::vector<PlyPlan> mainLinePlan);
    // The file the game is game `number` of, for N and P (the next and previous game that can be played);
    // the file stays the caller's. Without one, N and P do nothing.
    void SetGameFile(CPgnFile* file, size_t number);
    size_t GameNumber() const { return gameNumber; }
    // Follows a game as it is played (--follow): each frame takes what the follower read. At the newest
    // move the replay goes on into the new moves; stepped back, the board stays and the captions count the
    // new moves (End catches up); a change in the past shows the corrected game at the same ply. The
    // follower, started by the caller, stays the caller's.
    void Follow(CFollower* gameFollower);
    // The followed game's result has arrived: nothing more will come.
    bool FollowEnded() const { return follower && followStatus.state == FollowStatus::State::kEnded; }
    // Where the window's title goes ("Quillmoor — White – Black (Event)"): called now and whenever another
    // game shows.
    void SetTitleSink(std::function<void(const std::string&)> sink);

    // The camera's swing to a set view, if one is under way, then the replay's frame.
    void Update(float fps);
    // The hub's frame, then the captions over it in one overlay pass.
    void Render();
    void OnKey(unsigned char key);
    void OnSpecialKey(int key);
    void OnMouse(int button, int state, int x, int y);
    void OnMotion(int x, int y);
    // Stops the turn and swings the camera to the view; from above, the side nearer the bottom now
    // stays at the bottom.
    void ShowView(SetView view);
    // The window hidden (iconified or wholly covered) or shown again: the engine's analysis pauses meanwhile.
    void OnWindowShown(bool shown);

    CReplay replay;
    CCaptions captions;
    CMoveMarks marks;      // the last move and a king in check or mated, tinted on the board; M toggles
    CMoveList moveList;    // on the right, with the captions; L toggles
    CMoveEntry moveEntry;  // G's typing of a move number
    bool showCaptions = true;

private:
    void PrintPosition() const;
    // E: the engine's analysis of the position shown, on and off; ESC ends it before the program.
    void StartEngine();
    void StopEngine();
    // Each frame: the position shown handed to the engine when it changed, its newest answer for that
    // position taken, its best move added to the board's arrows.
    void PollEngine();
    void ShowEngineAnswer();
    void UpdateEngineCaption();
    void AddEngineArrow();
    // The move list's answer to a mouse press over it; false when the press is not over the list.
    bool OnListMouse(int button, int x, int y);
    // The move the list names: on the line shown, the replay goes there; on another line, that line shows.
    void GoToListed(const ListedMove& move);
    void GoToTypedMove();
    // The height of the captions' panel at the bottom of the window, 0 when hidden.
    int CaptionsHeight();
    // N (step 1) and P (step -1): the nearest game that way that can be played, or a line on standard error;
    // while following, the source's game that way is followed instead.
    void OpenNearbyGame(int step);
    // The replay, the marks and the captions take up the line just set.
    void LineChanged(size_t ply);
    // The followed game's new version, if one arrived, and the state line once a second.
    void PollFollower();
    void TakeFollowedGame();
    void UpdateFollowState();
    // The desktop's side (viewerdesktop.cpp): O's chooser, C's and Shift+C's copies, Ctrl+V's paste, what
    // they bring back each frame, the notices they leave for two seconds and the window's title.
    void OpenChosenFile();
    void CopyPosition();
    void CopyGame();
    void PollDesktop();
    void TakeDesktopResult(DesktopResult& result);
    void ShowNotice(const std::string& text, bool failed);
    void UpdateTitle();

    CChessScene& scene;
    float turnSpeed;  // the camera's own yaw speed, restored when R turns it back on
    CCameraSwing swing;
    CPgnFile* gameFile = nullptr;
    size_t gameNumber = 1;
    // Following: the version taken from the follower (swapped in, so a frame without one allocates nothing),
    // the follower's state, the plies the user has seen and when the last new move came.
    CFollower* follower = nullptr;
    PgnGame arrivedGame;
    std::vector<PlyPlan> arrivedPlan;
    bool followedOnce = false;
    FollowStatus followStatus;
    size_t seenPlies = 0;
    std::chrono::steady_clock::time_point lastMoveAt;
    std::chrono::steady_clock::time_point nextFollowState;
    // The engine's analysis: the numbers of the positions handed to it (a line replaced counts as a
    // change), the answer shown (its number that of the position shown, or none), its state.
    EngineSettings engineSettings;
    std::unique_ptr<CEngine> engine;
    EngineAnswer engineAnswer;
    EngineAnswer arrivedAnswer;
    EngineStatus engineStatus;
    uint64_t positionNumber = 0;
    size_t analysedPly = 0;
    uint64_t lineVersion = 0;
    uint64_t analysedVersion = 0;
    bool windowShown = true;
    // QUILLMOOR_ENGINE_TRACE set: each answer shown is written on standard output with the board's FEN,
    // for the tests.
    bool engineTrace = false;
    CDesktopActions desktop;
    std::unique_ptr<CPgnFile> openedFile;  // the file opened or pasted in the window, which N and P walk
    std::chrono::steady_clock::time_point noticeUntil;
    std::function<void(const std::string&)> titleSink;
    std::string title;
    bool dragging = false;
    int dragX = 0;
    int dragY = 0;
};
