// The contact sheet: each of the fourteen models drawn alone in its own cell of one picture, lit and
// textured as the program's lit passes draw them, through the program's model loader and scene objects.
// Used by quillmoor-contactsheet and by the contact-sheet test. Each model lives while its cell is drawn.
#pragma once

#include "app/scenefacts.h"

#include <vector>

constexpr int kContactSheetWidth = 1200;
constexpr int kContactSheetHeight = 960;

struct ContactSheetCell {
    scenefacts::ModelIndex model;
    int x, y, width, height;  // in window pixels, y counted from the bottom as glViewport counts
    float background;         // the grey the cell is cleared to
};

// The board and the sky across the top, half the width each; White's pieces in the row below them,
// Black's at the bottom, each row pawn, castle, knight, bishop, queen, king.
std::vector<ContactSheetCell> ContactSheetCells();
// Draws every cell into the back buffer of the current context, which must be kContactSheetWidth x
// kContactSheetHeight. Reads models/ in the working folder as the program does.
void DrawContactSheet();
// Reads the back buffer and writes it as a PNG. False when it could not be written.
bool SaveContactSheet(const char* path);
