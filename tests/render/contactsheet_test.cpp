// The fourteen models, each drawn alone in its own tile through the real loader and scene object, saved
// as a contact sheet to look at (contact-sheet.png in the runnable folder; not kept in the repository).
#include "app/gldefaults.h"
#include "chess/object3d.h"
#include "model/modelloader.h"
#include "support/capture.h"
#include "support/glcontext.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <IL/il.h>
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 4;
constexpr int kTileWidth = 256;
constexpr int kTileHeight = 192;
constexpr int kWidth = kColumns * kTileWidth;
constexpr int kHeight = 4 * kTileHeight;
constexpr GLfloat kBackground[] = {0.25f, 0.25f, 0.3f, 1.0f};

const char* const kModels[] = {
    "chessboard", "skybox",   "w_pawn",   "w_castle", "w_knight", "w_bishop", "w_queen",
    "w_king",     "b_pawn",   "b_castle", "b_knight", "b_bishop", "b_queen",  "b_king",
};

// Looks at the model from the front, a little from above and to the side, so it fills its tile. The
// sky box is seen from its centre, as the replay sees it.
void LookAtModel(Lib3dsFile* file, bool fromInside)
{
    Lib3dsVector low{}, high{};
    lib3ds_file_bounding_box_of_objects(file, LIB3DS_TRUE, LIB3DS_FALSE, LIB3DS_FALSE, low, high);
    // Drawing turns the model's z axis up: model (x, y, z) stands at world (x, z, -y).
    const double cx = (low[0] + high[0]) / 2, cy = (low[2] + high[2]) / 2, cz = -(low[1] + high[1]) / 2;
    const double radius = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}) / 2;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fromInside ? 70.0 : 40.0, double(kTileWidth) / kTileHeight, radius * 0.01, radius * 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (fromInside)
        gluLookAt(cx, cy, cz, cx + 1, cy + 0.2, cz + 0.3, 0, 1, 0);
    else
        gluLookAt(cx + radius * 1.4, cy + radius * 1.6, cz + radius * 2.9, cx, cy, cz, 0, 1, 0);
    const GLfloat light[] = {-25.0f, 20.0f, 15.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
}

} // namespace

TEST(ContactSheetTest, EveryModelShowsInItsOwnTile)
{
    EnsureGLContext(kWidth, kHeight);
    SetupGLDefaults();
    ASSERT_EQ(chdir(QUILLMOOR_RUN_DIR), 0);
    glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);

    std::vector<unsigned char> sheet(static_cast<size_t>(kWidth) * kHeight * 3);
    int tile = 0;
    for (const char* name : kModels) {
        C3DModel model;
        CaptureStdout([&] { model.Load(("models/" + std::string(name) + ".3ds").c_str()); });
        const int x = (tile % kColumns) * kTileWidth;
        const int y = kHeight - (tile / kColumns + 1) * kTileHeight;
        glViewport(x, y, kTileWidth, kTileHeight);
        glScissor(x, y, kTileWidth, kTileHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const bool skyBox = std::string(name) == "skybox";
        glDisable(GL_LIGHTING);
        LookAtModel(model.modelf, skyBox);
        if (!skyBox)
            glEnable(GL_LIGHTING);
        C3DObject(&model).Draw(DRAW_TEXTURED);

        // The model covers a good part of its tile.
        std::vector<unsigned char> pixels(static_cast<size_t>(kTileWidth) * kTileHeight * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, kTileWidth, kTileHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        int covered = 0;
        for (size_t i = 0; i < pixels.size(); i += 3) {
            bool background = true;
            for (int c = 0; c < 3; ++c)
                background = background && std::abs(pixels[i + c] - kBackground[c] * 255) < 3;
            covered += background ? 0 : 1;
        }
        EXPECT_GT(covered, kTileWidth * kTileHeight / 10) << name;
        ++tile;
    }
    glDisable(GL_SCISSOR_TEST);

    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, sheet.data());
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilTexImage(kWidth, kHeight, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, sheet.data());
    ilEnable(IL_FILE_OVERWRITE);
    EXPECT_TRUE(ilSaveImage("contact-sheet.png")) << "writing the contact sheet";
    ilDeleteImages(1, &image);
}
