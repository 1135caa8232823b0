// The recorder's progress line on standard error: a bar, frames done of the estimate, elapsed time and
// time left. Owns nothing but its clock.
#pragma once

#include <chrono>

class CProgressBar {
public:
    explicit CProgressBar(long estimatedFrames);

    // The estimate may change as the replay shows how long it really is.
    void SetTotal(long frames) { total = frames; }
    // Redraws at most a few times a second; the last frame always draws.
    void Show(long framesDone);
    // Draws the final state and ends the line.
    void Finish(long framesDone);
    double ElapsedSeconds() const;

private:
    void Draw(long framesDone);

    long total;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastDraw;
};
