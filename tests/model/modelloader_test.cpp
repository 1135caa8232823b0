// The 3DS model loader on small files written with lib3ds: the node walk, the draw list, the vertex
// buffers read back from real OpenGL, the texture lines on the console, and malformed meshes.
#include "model/modelloader.h"
#include "support/fixture3ds.h"
#include "support/glcontext.h"
#include "support/paramname.h"
#include "support/capture.h"
#include "support/process.h"
#include "support/tempdir.h"

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace fixture3ds;

namespace {

const std::string kImages = std::string(QUILLMOOR_FIXTURE_DIR) + "/images";

struct Triple {
    int texture, buffer, faces;
};

// Splits the draw list into consecutive groups of three. The test `i + 2 < size` drops a trailing
// partial group instead of reading past the end, so a list of 7 ints gives 2 triples.
std::vector<Triple> Triples(const C3DModel& model)
{
    const std::vector<int>& list = *model.GetDrawList();
    std::vector<Triple> triples;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        triples.push_back({list[i], list[i + 1], list[i + 2]});
    return triples;
}

// Gives the face counts in draw-list order, which is the order the meshes were built. Each mesh in
// the node-walk cases has its own face count, so this sequence shows which meshes were built and
// in what order.
std::vector<int> FaceCounts(const C3DModel& model)
{
    std::vector<int> counts;
    for (const Triple& t : Triples(model))
        counts.push_back(t.faces);
    return counts;
}

// Needs a current GL context. Binds the buffer, asks for its size in bytes and reads the whole
// store back, so 216 bytes give 54 floats. The buffer stays bound afterwards, and a later usage
// query relies on that.
std::vector<float> ReadBuffer(int buffer)
{
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(buffer));
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<float> floats(size_t(size) / sizeof(float));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, floats.data());
    return floats;
}

void CopyFile(const std::string& from, const std::string& to)
{
    WriteFile(to, ReadFile(from));
}

// Each test gets a GL context, its own temporary folder as the texture folder, and an empty lib3ds
// file to fill with materials, meshes and nodes before loading.
class ModelLoaderTest : public ::testing::Test {
protected:
    // The context must exist before any load creates buffers or textures. The global textureFolder
    // is pointed at the temporary folder so that material map names resolve there.
    void SetUp() override
    {
        EnsureGLContext();
        std::snprintf(textureFolder, sizeof textureFolder, "%s", folder.c_str());
        file = lib3ds_file_new();
    }
    // textureFolder is a global that outlives the fixture, so it is set back to "models" for
    // whatever runs next in this process.
    void TearDown() override { std::snprintf(textureFolder, sizeof textureFolder, "models"); }

    // Saves the file under construction, loads it into `model` and returns what was printed.
    std::string SaveAndLoad()
    {
        const std::string path = folder + "/model.3ds";
        EXPECT_TRUE(SaveAndFree(file, path));
        // The fixture stops holding the file once it is saved, so no later step touches it again.
        file = nullptr;
        // Texture lines end without a newline, which is why the expected outputs below run
        // together.
        return CaptureStdout([&] { model.Load(path.c_str()); });
    }

    // Members are built in declaration order, so temp must stay above folder, which refers to
    // temp.path.
    const ScopedTempDir temp{"quillmoor-models"};
    const std::string& folder = temp.path;
    Lib3dsFile* file = nullptr;
    C3DModel model;
};

// Meshes are added as second, first, third but built as 1, 2, 3, because the loader makes one
// top-level object node per mesh and lib3ds orders nodes by name.
TEST_F(ModelLoaderTest, FileWithoutNodesBuildsEveryMeshOnce)
{
    AddTriangles(file, "second", 2);
    AddTriangles(file, "first", 1);
    AddTriangles(file, "third", 3);
    SaveAndLoad();

    // The synthesised nodes take lib3ds's node order (by name).
    EXPECT_EQ(FaceCounts(model), (std::vector<int>{1, 2, 3}));
    // One object node without a parent for each of the three meshes, and no others.
    int nodes = 0;
    for (Lib3dsNode* node = model.modelf->nodes; node != nullptr; node = node->next) {
        EXPECT_EQ(node->type, LIB3DS_OBJECT_NODE);
        EXPECT_EQ(node->parent_id, LIB3DS_NO_PARENT);
        ++nodes;
    }
    EXPECT_EQ(nodes, 3);
}

// One node layout a row: which meshes the node walk builds, in which order.
struct NodeWalk {
    const char* name;
    struct MeshRow {
        const char* name;
        int faces;
    };
    std::vector<MeshRow> meshes;
    // The name is the mesh the node refers to. A parent of kTop places the node at the top level.
    struct NodeRow {
        Lib3dsNodeTypes type;
        const char* name;
        int id;
        int parent;
    };
    std::vector<NodeRow> nodes;
    std::vector<int> builtFaces;  // the face counts of the built meshes, in build order
};

void PrintTo(const NodeWalk& walk, std::ostream* os)
{
    *os << walk.name;
}

class NodeWalkTest : public ModelLoaderTest, public testing::WithParamInterface<NodeWalk> {};

TEST_P(NodeWalkTest, BuildsTheObjectNodesMeshesInWalkOrder)
{
    // Meshes are added before nodes, so each node row can name a mesh.
    for (const NodeWalk::MeshRow& mesh : GetParam().meshes)
        AddTriangles(file, mesh.name, mesh.faces);
    for (const NodeWalk::NodeRow& node : GetParam().nodes)
        AddNode(file, node.type, node.name, node.id, node.parent);
    SaveAndLoad();

    ASSERT_NE(model.modelf->nodes, nullptr);
    // A light or camera node at the head of the list is not replaced by a synthesised object node.
    EXPECT_EQ(model.modelf->nodes->type, GetParam().nodes.front().type) << "the first node is kept as it was";
    EXPECT_EQ(FaceCounts(model), GetParam().builtFaces);
}

constexpr int kTop = LIB3DS_NO_PARENT;
// In the dummy row, "$$$DUMMY" (5 faces) is skipped, its child (1) is built and "$$$DUMMYX" (3) is
// built as an ordinary object, giving {1, 3}. In the last row the chain parent(2), kid(1),
// grandkid(3) is built deepest first as {3, 1, 2}.
const NodeWalk kNodeWalks[] = {
    // A name that merely begins with "$$$DUMMY" is an ordinary object.
    {"dummy_builds_its_children_but_not_itself",
     {{"$$$DUMMY", 5}, {"child", 1}, {"$$$DUMMYX", 3}},
     {{LIB3DS_OBJECT_NODE, "$$$DUMMY", 0, kTop},
      {LIB3DS_OBJECT_NODE, "child", 1, 0},
      {LIB3DS_OBJECT_NODE, "$$$DUMMYX", 2, kTop}},
     {1, 3}},
    {"light_node_builds_its_object_child_not_itself",
     {{"holder", 4}, {"object", 2}},
     {{LIB3DS_LIGHT_NODE, "holder", 0, kTop}, {LIB3DS_OBJECT_NODE, "object", 1, 0}},
     {2}},
    {"camera_node_builds_its_object_child_not_itself",
     {{"holder", 4}, {"object", 2}},
     {{LIB3DS_CAMERA_NODE, "holder", 0, kTop}, {LIB3DS_OBJECT_NODE, "object", 1, 0}},
     {2}},
    {"child_object_is_built_before_its_parent",
     {{"parent", 2}, {"kid", 1}, {"grandkid", 3}},
     {{LIB3DS_OBJECT_NODE, "parent", 0, kTop},
      {LIB3DS_OBJECT_NODE, "kid", 1, 0},
      {LIB3DS_OBJECT_NODE, "grandkid", 2, 1}},
     {3, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, NodeWalkTest, testing::ValuesIn(kNodeWalks), ByName());

// The same mesh named by two nodes gives two draw entries with separate, non-zero buffers that
// hold identical vertex data.
TEST_F(ModelLoaderTest, TwoNodesNamingOneMeshBuildItTwice)
{
    AddTriangles(file, "shared", 2);
    AddNode(file, LIB3DS_OBJECT_NODE, "shared", 0);
    AddNode(file, LIB3DS_OBJECT_NODE, "shared", 1);
    SaveAndLoad();

    const std::vector<Triple> triples = Triples(model);
    ASSERT_EQ(triples.size(), 2u);
    EXPECT_EQ(triples[0].faces, 2);
    EXPECT_EQ(triples[1].faces, 2);
    EXPECT_NE(triples[0].buffer, 0);
    EXPECT_NE(triples[1].buffer, 0);
    EXPECT_NE(triples[0].buffer, triples[1].buffer);
    EXPECT_EQ(ReadBuffer(triples[0].buffer), ReadBuffer(triples[1].buffer));
}

// "named" builds the mesh "morphed" (2 faces) instead of its own (1). "plain" has a morph name
// that matches no mesh and falls back to its own name (3). "nomesh" matches nothing and builds
// nothing, so the result is {2, 3}.
TEST_F(ModelLoaderTest, MorphNameComesBeforeNodeName)
{
    // lib3ds fills a node's morph name only when the scene is evaluated, so this file stays in memory.
    AddTriangles(file, "named", 1);
    AddTriangles(file, "morphed", 2);
    AddTriangles(file, "plain", 3);
    Lib3dsNode* morphing = AddNode(file, LIB3DS_OBJECT_NODE, "named", 0);
    std::strcpy(morphing->data.object.morph, "morphed");
    Lib3dsNode* unknownMorph = AddNode(file, LIB3DS_OBJECT_NODE, "plain", 1);
    std::strcpy(unknownMorph->data.object.morph, "nothing");
    AddNode(file, LIB3DS_OBJECT_NODE, "nomesh", 2);
    // The name passed to Build is the one that appears in the loader's messages. The fixture drops
    // the file afterwards.
    model.Build(file, "memory.3ds");
    file = nullptr;

    EXPECT_EQ(FaceCounts(model), (std::vector<int>{2, 3}));
}

// Each corner holds position, normal and texture coordinates, 3 floats each. Two faces times 3
// corners times 9 floats times 4 bytes come to 216 bytes.
TEST_F(ModelLoaderTest, VertexBufferHoldsNineFloatsPerCorner)
{
    AddMesh(file, "mesh", {0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}, {0.25f, 0.75f, 1, 0, 0, 1, 0.5f, 0.5f},
            {{0, 1, 2}, {0, 3, 1}});
    SaveAndLoad();

    const std::vector<Triple> triples = Triples(model);
    ASSERT_EQ(triples.size(), 1u);
    EXPECT_EQ(triples[0].faces, 2);
    const std::vector<float> vertices = ReadBuffer(triples[0].buffer);
    ASSERT_EQ(vertices.size() * sizeof(float), 108u * 2);

    Lib3dsMesh* mesh = model.modelf->meshes;
    // lib3ds writes one normal per face corner, 3 floats each, in face order. Corner v is
    // therefore compared with normals[3v..3v+2].
    std::vector<float> normals(9 * mesh->faces);
    lib3ds_mesh_calculate_normals(mesh, reinterpret_cast<Lib3dsVector*>(normals.data()));
    const int corners[6] = {0, 1, 2, 0, 3, 1};
    // The stored t is 1 minus the texel's t. Point 0's texel (0.25, 0.75) becomes (0.25, 0.25) and
    // point 2's (0, 1) becomes (0, 0). The third coordinate is always 0 here.
    const float st[4][2] = {{0.25f, 0.25f}, {1, 1}, {0, 0}, {0.5f, 0.5f}};
    for (int v = 0; v < 6; ++v) {
        const float* vertex = &vertices[9 * v];
        const int k = corners[v];
        SCOPED_TRACE("vertex " + std::to_string(v));
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(vertex[j], mesh->pointL[k].pos[j]);
            EXPECT_EQ(vertex[3 + j], normals[3 * v + j]);
        }
        EXPECT_EQ(vertex[6], st[k][0]);
        EXPECT_EQ(vertex[7], st[k][1]);
        EXPECT_EQ(vertex[8], 0.0f);
    }
    // This queries the buffer that ReadBuffer left bound above.
    GLint usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_STATIC_DRAW);
}

// Every map name is printed as written. A missing file adds the "Load of texture" line with the
// folder prepended. A material without a map, an unknown material name or no material at all gives
// texture 0 silently. c and d share a material yet get distinct texture names.
TEST_F(ModelLoaderTest, TexturesAndTheirConsoleLines)
{
    CopyFile(kImages + "/rgb.png", folder + "/tex.png");
    AddMaterial(file, "plain");
    AddMaterial(file, "missing", "nothere.png");
    AddMaterial(file, "textured", "tex.png");
    AddTriangles(file, "a", 1, "plain");
    AddTriangles(file, "b", 1, "missing");
    AddTriangles(file, "c", 1, "textured");
    AddTriangles(file, "d", 1, "textured");
    AddTriangles(file, "e", 1, "nomaterial");
    AddTriangles(file, "f", 1);
    const std::string out = SaveAndLoad();

    EXPECT_EQ(out, "nothere.pngLoad of texture " + folder +
                       "/nothere.png die not succeed! File not found!tex.pngtex.png");
    const std::vector<Triple> triples = Triples(model);
    ASSERT_EQ(triples.size(), 6u);
    EXPECT_EQ(triples[0].texture, 0);
    EXPECT_EQ(triples[1].texture, 0);
    EXPECT_NE(triples[2].texture, 0);
    EXPECT_NE(triples[3].texture, 0);
    EXPECT_NE(triples[2].texture, triples[3].texture) << "each mesh loads its own copy";
    EXPECT_EQ(triples[4].texture, 0);
    EXPECT_EQ(triples[5].texture, 0);
}

// Only face 0's material counts. "second.png" does not exist but is never tried, since only
// "first.png" is printed.
TEST_F(ModelLoaderTest, MeshUsesTheTextureOfItsFirstFacesMaterial)
{
    CopyFile(kImages + "/rgb.png", folder + "/first.png");
    AddMaterial(file, "first", "first.png");
    AddMaterial(file, "second", "second.png");
    Lib3dsMesh* mesh = AddTriangles(file, "mixed", 3, "first");
    std::strcpy(mesh->faceL[1].material, "second");
    std::strcpy(mesh->faceL[2].material, "second");
    const std::string out = SaveAndLoad();

    EXPECT_EQ(out, "first.png");
    ASSERT_EQ(Triples(model).size(), 1u);
    EXPECT_NE(Triples(model)[0].texture, 0);
    EXPECT_EQ(Triples(model)[0].faces, 3);
}

// A material's map name against the image files in the texture folder, matched regardless of letter case
// only when exactly one file matches that way.
struct TextureName {
    const char* name;
    // Each entry is a copy of rgb.png placed in the texture folder under this name.
    std::vector<const char*> files;  // copies of a real PNG in the texture folder
    bool found;
};

void PrintTo(const TextureName& c, std::ostream* os)
{
    *os << c.name;
}

class TextureNameTest : public ModelLoaderTest, public testing::WithParamInterface<TextureName> {};

TEST_P(TextureNameTest, MapNameFindsItsFileRegardlessOfCaseOnlyWhenOneMatches)
{
    for (const char* name : GetParam().files)
        CopyFile(kImages + "/rgb.png", folder + "/" + name);
    AddMaterial(file, "windows", "TEST.PNG");
    AddTriangles(file, "mesh", 1, "windows");
    const std::string out = SaveAndLoad();

    ASSERT_EQ(Triples(model).size(), 1u);
    // When the lookup fails, the message repeats the name exactly as the material wrote it, not
    // the file found on disk.
    if (GetParam().found) {
        EXPECT_EQ(out, "TEST.PNG");
        EXPECT_NE(Triples(model)[0].texture, 0);
    } else {
        EXPECT_EQ(out, "TEST.PNGLoad of texture " + folder + "/TEST.PNG die not succeed! File not found!");
        EXPECT_EQ(Triples(model)[0].texture, 0);
    }
}

// One file matching regardless of case is used. Two files matching that way make the name
// ambiguous, and it is treated as missing.
const TextureName kTextureNames[] = {
    {"another_letter_case_finds_the_file", {"test.png"}, true},
    {"two_files_matching_regardless_of_case_is_no_match", {"Test.png", "tEST.png"}, false},
};

INSTANTIATE_TEST_SUITE_P(Names, TextureNameTest, testing::ValuesIn(kTextureNames), ByName());

// A material's map name that would reach outside the texture folder.
struct HostileName {
    const char* name;
    const char* map;
};

void PrintTo(const HostileName& c, std::ostream* os)
{
    *os << c.map;
}

class TextureNameSafetyTest : public ModelLoaderTest, public testing::WithParamInterface<HostileName> {};

// The texture folder is moved one level down, so that escape.png sits just outside it and
// inner.png sits in a subfolder inside it. Both are real images that the loader must not reach.
TEST_P(TextureNameSafetyTest, NameReachingOutsideTheFolderIsRefusedLikeAMissingImage)
{
    // An image right outside the texture folder, which a path through ".." would reach.
    std::snprintf(textureFolder, sizeof textureFolder, "%s/models", folder.c_str());
    // Creates both models and models/sub.
    std::system(("mkdir -p '" + folder + "/models/sub'").c_str());
    CopyFile(kImages + "/rgb.png", folder + "/escape.png");
    CopyFile(kImages + "/rgb.png", folder + "/models/sub/inner.png");
    const std::string name = GetParam().map;
    AddMaterial(file, "hostile", name.c_str());
    AddTriangles(file, "mesh", 1, "hostile");
    const std::string out = SaveAndLoad();

    // Every refused name, even an absolute one, is reported as the texture folder joined with the
    // raw map name, for example "<folder>/models//tmp/escape.png".
    EXPECT_EQ(out, name + "Load of texture " + folder + "/models/" + name + " die not succeed! File not found!");
    ASSERT_EQ(Triples(model).size(), 1u);
    EXPECT_EQ(Triples(model)[0].texture, 0);
}

INSTANTIATE_TEST_SUITE_P(Names, TextureNameSafetyTest,
                         testing::Values(HostileName{"parent_folder", "../escape.png"},
                                         HostileName{"subfolder", "sub/inner.png"},
                                         HostileName{"parent_folder_with_backslash", "..\\escape.png"},
                                         HostileName{"parent_folder_itself", ".."},
                                         HostileName{"absolute_path", "/tmp/escape.png"}),
                         ByName());

// A mesh with no faces gets no draw entry, so only "full" with its 2 faces shows up.
TEST_F(ModelLoaderTest, MeshWithoutFacesBuildsNothing)
{
    AddMesh(file, "empty", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {});
    AddTriangles(file, "full", 2);
    SaveAndLoad();

    EXPECT_EQ(FaceCounts(model), (std::vector<int>{2}));
}

// a_short has one texel for three points, so point 0 gets (0.25, 1 − 0.75 = 0.25) and points 1 and
// 2 get zeros. b_none has no texels at all. Missing texels give t = 0, not 1 − 0.
TEST_F(ModelLoaderTest, PointsWithoutATexelGetZeroTextureCoordinates)
{
    AddMesh(file, "a_short", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0.25f, 0.75f}, {{0, 1, 2}});
    AddMesh(file, "b_none", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {{2, 1, 0}});
    SaveAndLoad();

    const std::vector<Triple> triples = Triples(model);
    ASSERT_EQ(triples.size(), 2u);
    const std::vector<float> shortList = ReadBuffer(triples[0].buffer);
    const std::vector<float> noList = ReadBuffer(triples[1].buffer);
    ASSERT_EQ(shortList.size(), 27u);
    ASSERT_EQ(noList.size(), 27u);
    const float expectedShort[3][3] = {{0.25f, 0.25f, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(shortList[9 * c + 6 + j], expectedShort[c][j]);
            EXPECT_EQ(noList[9 * c + 6 + j], 0.0f);
        }
    }
}

// Face {1, 2, 3} names point 3 of a three-point mesh. The loader prints one error naming the mesh
// and the file name given to Build, skips that mesh and still builds "good".
TEST_F(ModelLoaderTest, FaceNamingAPointBeyondThePointListSkipsTheMesh)
{
    // lib3ds would not survive reading such a file, so it stays in memory.
    AddMesh(file, "broken", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {}, {{0, 1, 2}, {1, 2, 3}});
    AddTriangles(file, "good", 2);
    const std::string out = CaptureStdout([&] { model.Build(file, "models/hostile.3ds"); });
    file = nullptr;

    EXPECT_EQ(out, "Vardoplex: Error: Mesh broken of 3DS modelf models/hostile.3ds names a point beyond "
                   "its point list; mesh skipped.\n");
    EXPECT_EQ(FaceCounts(model), (std::vector<int>{2}));
}

TEST(ModelLoaderDeathTest, MissingModelFileEndsTheProcessBeforeAnyLaterModel)
{
    // The threadsafe style runs the death-test child in a fresh process rather than a fork of this
    // one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string later = testing::TempDir() + "quillmoor-later.3ds";
    // If this model were loaded, its "later.png" line would appear in the output.
    ASSERT_TRUE(fixture3ds::WriteBoxModel(later, "later.png"));
    // Redirecting stdout to stderr lets the regex, which is matched against stderr, see any
    // texture line. The trailing $ proves that nothing follows the error message.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            C3DModel missing;
            missing.Load("models/nothere.3ds");
            C3DModel next;
            next.Load(later.c_str());
        },
        // Nothing after the message: the later model (whose texture line would show) is never loaded.
        testing::ExitedWithCode(1), "Vardoplex: Error: Loading 3DS modelf models/nothere\\.3ds failed\\.\n$");
    std::remove(later.c_str());
}

}  // namespace
