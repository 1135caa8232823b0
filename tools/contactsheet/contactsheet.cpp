// Drawing the contact sheet: the scene's light, colours, opacity and scale come from app/scenefacts.h.
// The board is drawn over black at the program's opacity and the sky at its brightness, so the picture
// shows the content as the program shows it, less shadows and reflections.
#include "contactsheet.h"

#include "chess/object3d.h"
#include "model/modelloader.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <IL/il.h>

#include <cctype>
#include <cmath>
#include <string>

namespace {

using namespace scenefacts;

constexpr int kColumns = 6;
constexpr int kCellWidth = kContactSheetWidth / kColumns;  // one piece
constexpr int kCellHeight = 280;
constexpr int kWideHeight = kContactSheetHeight - 2 * kCellHeight;  // the board and the sky
// The current colour from the program's second frame on.
constexpr float kGrey = 0.5f;
constexpr float kPieceBackground = 0.22f;
// Each row of pieces, by their FEN letters.
const char kPieceOrder[] = "prnbqk";

// Eye on a circle about the model, looking at `target`: yaw about the up axis, pitch above the ground.
void LookFrom(double distance, double yawDegrees, double pitchDegrees, double targetY)
{
    double yaw = yawDegrees * M_PI / 180.0, pitch = pitchDegrees * M_PI / 180.0;
    gluLookAt(distance * std::cos(pitch) * std::sin(yaw), targetY + distance * std::sin(pitch),
              distance * std::cos(pitch) * std::cos(yaw), 0.0, targetY, 0.0, 0.0, 1.0, 0.0);
}

void Viewport(const ContactSheetCell& cell, double fieldOfView)
{
    glViewport(cell.x, cell.y, cell.width, cell.height);
    glScissor(cell.x, cell.y, cell.width, cell.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, double(cell.width) / cell.height, 0.5, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(cell.background, cell.background, cell.background, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Lit drawing as in the program's lit passes: colour material, light 0 at the scene's light.
void DrawLit(const C3DObject& object, float alpha)
{
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    glEnable(GL_LIGHTING);
    glColor4f(kGrey, kGrey, kGrey, alpha);
    object.Draw(DRAW_TEXTURED);
    glDisable(GL_LIGHTING);
}

ModelIndex PieceModel(char piece)
{
    for (int model = 0; model < kModelCount; ++model)
        if (kModelFiles[model].piece == piece)
            return static_cast<ModelIndex>(model);
    return kModelCount;
}

void DrawCell(const ContactSheetCell& cell)
{
    const std::string path = std::string("models/") + kModelFiles[cell.model].name + ".3ds";
    C3DModel model;  // its GL objects go while the context is current
    model.Load(path.c_str());
    C3DObject object(&model);
    if (cell.model == kChessboard) {
        // Over the program's black, at its opacity, seen as the orbiting camera sees it.
        Viewport(cell, 40.0);
        LookFrom(34.0, -60.0, 35.0, -2.0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawLit(object, kBoardAlpha);
        glDisable(GL_BLEND);
    } else if (cell.model == kSkybox) {
        // From the middle, toward the sun and the horizon: unlit, modulated by the grey.
        Viewport(cell, 90.0);
        gluLookAt(0.0, 0.0, 0.0, -1.0, 0.35, -0.3, 0.0, 1.0, 0.0);
        glColor4f(kGrey, kGrey, kGrey, 1.0f);
        object.Draw(DRAW_TEXTURED);
    } else {
        // From White's left, slightly toward the light: the knights show their profile.
        Viewport(cell, 30.0);
        object.SetScale(kPieceScale);
        LookFrom(8.5, -150.0, 22.0, 1.9);
        DrawLit(object, 1.0f);
    }
}

}  // namespace

std::vector<ContactSheetCell> ContactSheetCells()
{
    const int top = kContactSheetHeight - kWideHeight;
    std::vector<ContactSheetCell> cells = {
        {kChessboard, 0, top, kContactSheetWidth / 2, kWideHeight, 0.0f},
        {kSkybox, kContactSheetWidth / 2, top, kContactSheetWidth / 2, kWideHeight, 0.0f},
    };
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const char letter = kPieceOrder[column];
            const char piece = row == 0 ? static_cast<char>(std::toupper(letter)) : letter;
            cells.push_back({PieceModel(piece), column * kCellWidth, (1 - row) * kCellHeight, kCellWidth,
                             kCellHeight, kPieceBackground});
        }
    return cells;
}

void DrawContactSheet()
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLitPassAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLitPassBright);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLitPassBright);
    // The program lights per pixel and adds the highlight after the texture; this comes closest.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glEnable(GL_NORMALIZE);
    for (const ContactSheetCell& cell : ContactSheetCells())
        DrawCell(cell);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
}

bool SaveContactSheet(const char* path)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kContactSheetWidth) * kContactSheetHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kContactSheetWidth, kContactSheetHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // OpenGL reads the bottom row first, which is what DevIL assumes of an image it is handed.
    bool ok = ilTexImage(kContactSheetWidth, kContactSheetHeight, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels.data()) ==
              IL_TRUE;
    ilEnable(IL_FILE_OVERWRITE);
    ok = ok && ilSave(IL_PNG, path) == IL_TRUE;
    ilDeleteImages(1, &image);
    return ok;
}
