// quillmoor-contactsheet: draws each of the fourteen models on its own, lit and textured, into one
// picture, through the program's own model loader and scene objects. Run it in the runnable folder
// (it reads "models/" as the program does), under a virtual X server when there is no desktop:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./quillmoor-contactsheet contactsheet.png
// The board is drawn over black at the program's opacity and the sky at its brightness, so the
// picture shows the content as the program shows it, less shadows and reflections.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <IL/il.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chess/object3d.h"
#include "model/modelloader.h"
#include "platform/cmdline.h"

namespace {

const ProgramHelp kHelp = {
    "quillmoor-contactsheet",
    "usage: quillmoor-contactsheet PICTURE.png\n",
    "Draws each of the fourteen models of models/ (run it in the runnable folder) into one PNG picture.\n"
    "  -h, --help       this help\n"
    "  -V, --version    the version\n",
};

constexpr int kCellWidth = 200;          // one piece
constexpr int kCellHeight = 280;
constexpr int kColumns = 6;
constexpr int kWideHeight = 400;         // the board and the sky, half the width each
constexpr int kWidth = kCellWidth * kColumns;
constexpr int kHeight = kWideHeight + 2 * kCellHeight;

// The scene's light, its colours in the lit passes, and the current colour from the second frame on.
const GLfloat kLightPosition[4] = {-25.0f, 20.0f, -15.0f, 1.0f};
const GLfloat kDark[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const GLfloat kBright[4] = {2.0f, 2.0f, 2.0f, 1.0f};
constexpr float kGrey = 0.5f;
constexpr float kBoardAlpha = 0.6f;
constexpr float kPieceScale = 1.2f;

struct Cell {
    const char* model;
    int x, y, width, height; // y counted from the top of the picture
};

// Eye on a circle about the model, looking at `target`: yaw about the up axis, pitch above the ground.
void LookFrom(double distance, double yawDegrees, double pitchDegrees, double targetY)
{
    double yaw = yawDegrees * M_PI / 180.0, pitch = pitchDegrees * M_PI / 180.0;
    gluLookAt(distance * std::cos(pitch) * std::sin(yaw), targetY + distance * std::sin(pitch),
              distance * std::cos(pitch) * std::cos(yaw), 0.0, targetY, 0.0, 0.0, 1.0, 0.0);
}

void Viewport(const Cell& cell, double fieldOfView)
{
    glViewport(cell.x, kHeight - cell.y - cell.height, cell.width, cell.height);
    glScissor(cell.x, kHeight - cell.y - cell.height, cell.width, cell.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, double(cell.width) / cell.height, 0.5, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Clear(float grey)
{
    glClearColor(grey, grey, grey, 1.0f);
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

bool SavePicture(const char* path)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // OpenGL reads the bottom row first, which is what DevIL assumes of an image it is handed.
    bool ok = ilTexImage(kWidth, kHeight, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels.data()) == IL_TRUE;
    ilEnable(IL_FILE_OVERWRITE);
    ok = ok && ilSave(IL_PNG, path) == IL_TRUE;
    ilDeleteImages(1, &image);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::string picture;
    const int status = ParseOnlyOperand(argc, argv, kHelp, "give one picture file", picture);
    if (status >= 0)
        return status;
    // The options are this program's own, parsed before GLUT so --help needs no display.
    int glutArgc = 1;
    glutInit(&glutArgc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(kWidth, kHeight);
    glutCreateWindow("Quillmoor contact sheet");
    if (glewInit() != GLEW_OK) {
        std::fprintf(stderr, "quillmoor-contactsheet: GLEW cannot start\n");
        return 1;
    }
    ilInit();

    std::vector<Cell> cells = {{"chessboard", 0, 0, kWidth / 2, kWideHeight},
                               {"skybox", kWidth / 2, 0, kWidth / 2, kWideHeight}};
    const char* kinds[kColumns] = {"pawn", "castle", "knight", "bishop", "queen", "king"};
    static char names[2 * kColumns][16];
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            char* name = names[row * kColumns + column];
            std::snprintf(name, sizeof names[0], "%s_%s", row == 0 ? "w" : "b", kinds[column]);
            cells.push_back({name, column * kCellWidth, kWideHeight + row * kCellHeight, kCellWidth, kCellHeight});
        }
    }

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kDark);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kBright);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kBright);
    // The program lights per pixel and adds the highlight after the texture; this comes closest.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glEnable(GL_NORMALIZE);

    for (const Cell& cell : cells) {
        char path[64];
        std::snprintf(path, sizeof path, "models/%s.3ds", cell.model);
        C3DModel* model = new C3DModel(); // lives to the end, as the program's models do
        model->Load(path);
        C3DObject object(model);
        std::string name = cell.model;
        if (name == "chessboard") {
            // Over the program's black, at its opacity, seen as the orbiting camera sees it.
            Viewport(cell, 40.0);
            Clear(0.0f);
            LookFrom(34.0, -60.0, 35.0, -2.0);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DrawLit(object, kBoardAlpha);
            glDisable(GL_BLEND);
        } else if (name == "skybox") {
            // From the middle, toward the sun and the horizon: unlit, modulated by the grey.
            Viewport(cell, 90.0);
            Clear(0.0f);
            gluLookAt(0.0, 0.0, 0.0, -1.0, 0.35, -0.3, 0.0, 1.0, 0.0);
            glColor4f(kGrey, kGrey, kGrey, 1.0f);
            object.Draw(DRAW_TEXTURED);
        } else {
            // From White's left, slightly toward the light: the knights show their profile.
            Viewport(cell, 30.0);
            Clear(0.22f);
            object.SetScale(kPieceScale);
            LookFrom(8.5, -150.0, 22.0, 1.9);
            DrawLit(object, 1.0f);
        }
    }
    glFinish();
    std::printf("\n");
    if (!SavePicture(picture.c_str())) {
        std::fprintf(stderr, "quillmoor-contactsheet: cannot write %s\n", picture.c_str());
        return 1;
    }
    std::printf("Contact sheet written to %s\n", picture.c_str());
    return 0;
}
