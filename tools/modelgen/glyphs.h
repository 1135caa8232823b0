// Stroke letters for the board's frame: the files a-h and the ranks 1-8, drawn as ink coverage.
#pragma once

// Ink coverage in [0, 1] at (x, y) in glyph units: the glyph box is 0.6 wide, the baseline at y = 0,
// digits and ascenders 1 high, lower-case bodies 0.6 high. Characters other than a-h and 1-8 are blank.
double GlyphInk(char glyph, double x, double y, double strokeHalfWidth, double feather);
