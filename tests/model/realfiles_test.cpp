// The model loader on real 3DS files that nobody here wrote: the test models Debian ships with assimp.
#include "model/modelloader.h"
#include "support/capture.h"
#include "support/glcontext.h"
#include "support/paramname.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Folder of the 3DS models; each case's path is this folder, a slash and the case's file name.
const std::string kFolder = "/usr/share/assimp/models/3DS";

// Faces of the meshes that the object nodes below `node` name, as lib3ds reports them.
long NamedFaces(Lib3dsFile* file, Lib3dsNode* node)
{
    long faces = 0;
    for (; node != nullptr; node = node->next) {
        // Children are counted before the node itself, so nested object nodes add up over the
        // whole subtree, and the loop then moves on to the next sibling.
        faces += NamedFaces(file, node->childs);
        // Only object nodes count: "$$$DUMMY" nodes are skipped, and a node that names no mesh
        // adds nothing.
        if (node->type != LIB3DS_OBJECT_NODE || std::strcmp(node->name, "$$$DUMMY") == 0)
            continue;
        if (Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, node->name))
            faces += mesh->faces;
    }
    return faces;
}

// The face count lib3ds sees is the reference the loader's draw list must match; -1 means lib3ds
// could not load the file.
long ExpectedFaces(const std::string& path)
{
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    if (file == nullptr)
        return -1;
    long faces = 0;
    // Without a node hierarchy every mesh counts; with one, only the meshes some object node names
    // count, so an unnamed mesh is left out.
    if (file->nodes == nullptr) {
        for (Lib3dsMesh* mesh = file->meshes; mesh != nullptr; mesh = mesh->next)
            faces += mesh->faces;
    } else {
        faces = NamedFaces(file, file->nodes);
    }
    // The file is freed only after counting, because NamedFaces reads meshes that the file owns.
    lib3ds_file_free(file);
    return faces;
}

struct RealModel {
    const char* file;
    bool imagesShipped;  // every image its materials name is in the folder (in some letter case)
};

void PrintTo(const RealModel& model, std::ostream* os)
{
    *os << model.file;
}

class RealModelTest : public testing::TestWithParam<RealModel> {};

TEST_P(RealModelTest, LoadsWithTheFacesItsNodesName)
{
    EnsureGLContext();
    const std::string path = kFolder + "/" + GetParam().file;
    // This fails with a hint about the missing package rather than with a confusing load error.
    ASSERT_EQ(access(path.c_str(), R_OK), 0) << "assimp-testmodels is not installed";
    const long expected = ExpectedFaces(path);
    // Requiring a positive count keeps the test from passing when both sides are zero.
    ASSERT_GT(expected, 0);

    // Load reads textureFolder, so it points at the model folder for this load only and is then
    // set back to "models" for later tests.
    std::snprintf(textureFolder, sizeof textureFolder, "%s", kFolder.c_str());
    C3DModel model;
    const std::string out = CaptureStdout([&] { model.Load(path.c_str()); });
    std::snprintf(textureFolder, sizeof textureFolder, "models");

    const std::vector<int>& list = *model.GetDrawList();
    // The draw list holds triples whose third entry is a face count; for {x, y, 12, x, y, 6} the
    // sum is 18 faces.
    ASSERT_EQ(list.size() % 3, 0u);
    long faces = 0;
    for (size_t i = 0; i < list.size(); i += 3) {
        EXPECT_NE(list[i + 1], 0);
        faces += list[i + 2];
    }
    EXPECT_EQ(faces, expected);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Only models whose images all ship must load without the failure message; cubes_with_alpha is
    // exempt.
    if (GetParam().imagesShipped) {
        EXPECT_EQ(out.find("die not succeed"), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Assimp, RealModelTest,
    testing::Values(RealModel{"CameraRollAnim.3ds", true}, RealModel{"CameraRollAnimWithChildObject.3ds", true},
                    RealModel{"RotatingCube.3DS", true}, RealModel{"TargetCameraAnim.3ds", true},
                    // names "TEST.PNG" for test.png
                    RealModel{"cube_with_diffuse_texture.3DS", true},
                    RealModel{"cube_with_specular_texture.3DS", true}, RealModel{"cubes_with_alpha.3DS", false},
                    RealModel{"fels.3ds", true},
                    // names "IMAGE1.JPG" for IMAGE1.jpg
                    RealModel{"test1.3ds", true}),
    [](const testing::TestParamInfo<RealModel>& model) { return ParamName(model.param.file); });

TEST(RealModelDeathTest, EmptyFileEndsTheProcessWithTheModelMessage)
{
    // The threadsafe style runs the test binary again in the child instead of forking in the
    // middle of the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT matches only stderr, so stdout is sent there; the model's message must end the
    // output, and the exit code must be 1.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            C3DModel model;
            model.Load("/usr/share/assimp/models/invalid/empty.3ds");
        },
        testing::ExitedWithCode(1),
        "Vardoplex: Error: Loading 3DS modelf /usr/share/assimp/models/invalid/empty\\.3ds failed\\.\n$");
}

}  // namespace
