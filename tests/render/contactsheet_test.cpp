// The contact sheet as the tool draws it (tools/contactsheet): each of the fourteen models alone in its
// own cell, through the real loader and scene objects, with the scene's own light. Saved as
// contact-sheet.png in the runnable folder to look at (not kept in the repository).
#include "contactsheet.h"

#include "support/capture.h"
#include "support/glcontext.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

TEST(ContactSheetTest, EveryModelShowsInItsOwnCell)
{
    EnsureGLContext(kContactSheetWidth, kContactSheetHeight);
    ASSERT_EQ(chdir(QUILLMOOR_RUN_DIR), 0);
    CaptureStdout([] { DrawContactSheet(); });

    std::set<int> models;
    for (const ContactSheetCell& cell : ContactSheetCells()) {
        const char* name = scenefacts::kModelFiles[cell.model].name;
        models.insert(cell.model);
        // The model covers a good part of its cell.
        const std::vector<unsigned char> pixels = ReadPixels(cell.x, cell.y, cell.width, cell.height);
        int covered = 0;
        for (size_t i = 0; i < pixels.size(); i += 3) {
            bool background = true;
            for (int c = 0; c < 3; ++c)
                background = background && std::abs(pixels[i + c] - cell.background * 255) < 3;
            covered += background ? 0 : 1;
        }
        EXPECT_GT(covered, cell.width * cell.height / 10) << name;
    }
    EXPECT_EQ(models.size(), size_t(scenefacts::kModelCount)) << "every model in a cell of its own";
    EXPECT_TRUE(SaveContactSheet("contact-sheet.png")) << "writing the contact sheet";
}
