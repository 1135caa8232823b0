// Drawing the progress line: carriage return and the whole line again, so a terminal shows one line.
#include "progressbar.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

// "m:ss", or "h:mm:ss" from an hour on.
void FormatDuration(double seconds, char* text, size_t size)
{
    // Rounded to the nearest second: 59.6 becomes "1:00", and 3725 becomes "1:02:05".
    const long total = static_cast<long>(seconds + 0.5);
    if (total >= 3600)
        std::snprintf(text, size, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, size, "%ld:%02ld", total / 60, total % 60);
}

}  // namespace

// An estimate of zero or less starts as 1.
CProgressBar::CProgressBar(long estimatedFrames)
    : total(std::max(1L, estimatedFrames)), start(std::chrono::steady_clock::now()), lastDraw(start)
{
}

void CProgressBar::Show(long framesDone)
{
    const auto now = std::chrono::steady_clock::now();
    // Frames 0 and 1 always draw, so the line appears at once; later calls within 250 ms of the
    // last draw are skipped.
    if (framesDone > 1 && now - lastDraw < kRedrawInterval)
        return;
    lastDraw = now;
    Draw(framesDone);
}

void CProgressBar::Finish(long framesDone)
{
    // The total becomes the real count, so the final line reads 100 % with a full bar. With zero
    // frames, Draw takes the fraction as 1.0.
    total = framesDone;
    Draw(framesDone);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void CProgressBar::Draw(long framesDone)
{
    // When frames outrun the estimate, the shown total grows with them, so the fraction never
    // passes 1 and the bar never overfills.
    const long shownTotal = std::max(total, framesDone);
    const double fraction = shownTotal > 0 ? static_cast<double>(framesDone) / shownTotal : 1.0;
    // 450 of 1000 frames gives 0.45 × 30, so 13 '#' marks.
    const int filled = static_cast<int>(fraction * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';

    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Time left comes from the average time per frame so far: 30 s for 300 of 1000 frames leaves
    // 70 s.
    const double left = framesDone > 0 ? elapsed / framesDone * (shownTotal - framesDone) : 0.0;
    char elapsedText[48];
    char leftText[48];
    FormatDuration(elapsed, elapsedText, sizeof elapsedText);
    FormatDuration(left, leftText, sizeof leftText);
    std::fprintf(stderr, "\r[%s] %3d %%  frame %ld of %ld  elapsed %s  left %s ", bar,
                 static_cast<int>(fraction * 100.0), framesDone, shownTotal, elapsedText, leftText);
    std::fflush(stderr);
}

double CProgressBar::ElapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
