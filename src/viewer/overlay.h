// The viewer's 2D pass over the finished frame: a projection of window pixels with y down, drawn blended,
// without depth test, lighting, texture, stencil or culling. The captions and the move list draw inside
// one such pass; the frame's GL state is set once for all of them and given back when the pass ends.
#pragma once

// Sets the pass up for a window of that size while it lives; restores the attributes and matrices it
// changed when it goes.
class COverlayPass {
public:
    COverlayPass(int width, int height);
    ~COverlayPass();
    COverlayPass(const COverlayPass&) = delete;
    COverlayPass& operator=(const COverlayPass&) = delete;
};

// A shaded panel that keeps text readable over sky and board, in window pixels (inside a pass).
constexpr float kPanelAlpha = 0.6f;
void DrawShadedPanel(int left, int top, int right, int bottom, float alpha = kPanelAlpha);
// A plain rectangle in a colour (inside a pass), as a highlight behind text.
void DrawRectangle(int left, int top, int right, int bottom, float red, float green, float blue, float alpha);
