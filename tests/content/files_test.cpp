// The generated files as a whole: every model and texture the board setup needs, readable by lib3ds,
// by 3dsdump and by assimp alike, written the same on every run; and the default game's PGN.
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "content/contentfiles.h"
#include "support/process.h"
#include "support/tempdir.h"

using namespace content;

namespace {

// Reads the whole file in binary mode, so bytes are compared exactly as written; a file that
// cannot be opened yields an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every model other than the board and the sky box counts as a piece, which sets the texture size
// limit checked below.
bool IsPiece(const std::string& name)
{
    return name != "chessboard" && name != "skybox";
}

}  // namespace

TEST(ContentFilesTest, EveryModelHasTexturedMeshesWithTextureCoordinates)
{
    for (const std::string& name : AllModelNames()) {
        File3ds file = Load3ds(name);
        ASSERT_TRUE(file) << name;
        ASSERT_NE(file->meshes, nullptr) << name;
        ForEachMesh(file.get(), [&](Lib3dsMesh* mesh) {
            SCOPED_TRACE(name + " mesh " + mesh->name);
            EXPECT_LE(std::string(mesh->name).size(), 10u);
            ASSERT_GT(mesh->faces, 0u);
            // Exactly one texture coordinate per point, since the helpers index texelL with the
            // same point indices as pointL.
            EXPECT_EQ(mesh->texels, mesh->points);
            for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
                // Comparing every face's material to the first face's is what lets TexturePath
                // read the texture from face 0 alone.
                EXPECT_STREQ(mesh->faceL[i].material, mesh->faceL[0].material) << "one material a mesh";
                Vec a = PointOf(mesh, mesh->faceL[i].points[0]), b = PointOf(mesh, mesh->faceL[i].points[1]),
                    c = PointOf(mesh, mesh->faceL[i].points[2]);
                Vec n = CrossOf(Sub(b, a), Sub(c, a));
                // The cross product's squared length is four times the squared area, so this
                // threshold rejects faces with an area of about 5e-9 or less.
                ASSERT_GT(DotOf(n, n), 1e-16) << "face " << i << " has no area, so no normal";
            }
            Lib3dsMaterial* material = lib3ds_file_material_by_name(file.get(), mesh->faceL[0].material);
            ASSERT_NE(material, nullptr);
            std::string texture = material->texture1_map.name;
            // The name equals its lower-cased copy only when it contains no upper-case letter.
            EXPECT_EQ(texture, [&] {
                std::string lower = texture;
                for (char& ch : lower)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                return lower;
            }()) << "texture names are lower case";
            EXPECT_LE(texture.size(), 12u);
            Picture picture;
            ASSERT_TRUE(LoadPicture(ModelsDir() + "/" + texture, picture)) << texture;
            // Pieces stay within 512 texels on each side; the board and the sky box may use up to
            // 1024.
            EXPECT_LE(picture.width, IsPiece(name) ? 512 : 1024) << texture;
            EXPECT_LE(picture.height, IsPiece(name) ? 512 : 1024) << texture;
        });
    }
}

// lib3ds gives the reference triangle count, and each outside reader must report the same total.
TEST(ContentFilesTest, ThreeDsDumpAndAssimpReadEveryFileAndAgreeOnTheFaces)
{
    for (const std::string& name : AllModelNames()) {
        File3ds file = Load3ds(name);
        ASSERT_TRUE(file) << name;
        size_t faces = TriangleCount(file.get());

        ProcessResult dump = RunProcess({"3dsdump", "-t", ModelPath(name)}, ModelsDir());
        EXPECT_EQ(dump.exitStatus, 0) << name << dump.err;
        size_t dumpFaces = 0;
        std::regex dumpLine(R"(vertices=\d+ faces=(\d+))");
        // 3dsdump prints one "vertices=N faces=M" line per mesh, so the faces are summed: meshes
        // of 100 and 20 faces give 120.
        for (std::sregex_iterator it(dump.out.begin(), dump.out.end(), dumpLine), end; it != end; ++it)
            dumpFaces += std::stoul((*it)[1]);
        EXPECT_EQ(dumpFaces, faces) << name;

        ProcessResult info = RunProcess({"assimp", "info", ModelPath(name)}, ModelsDir());
        EXPECT_EQ(info.exitStatus, 0) << name << info.err;
        // A clean exit status alone is not enough; any ERROR line in assimp's report also fails
        // the file.
        EXPECT_EQ(info.out.find("ERROR"), std::string::npos) << name << info.out;
        std::smatch match;
        // The leading newline anchors the match, so only a line that begins with "Faces:" is read.
        ASSERT_TRUE(std::regex_search(info.out, match, std::regex(R"(\nFaces:\s+(\d+))"))) << name << info.out;
        EXPECT_EQ(std::stoul(match[1]), faces) << name;
    }
}

#ifdef QUILLMOOR_MODELGEN
// Runs the generator into a fresh temporary folder and compares every model, and every texture its
// materials name, byte for byte with the delivered copies.
TEST(ContentFilesTest, GeneratorWritesTheSameBytesOnEveryRun)
{
    const ScopedTempDir temp("modelgen");
    const std::string& folder = temp.path;
    ProcessResult run = RunProcess({QUILLMOOR_MODELGEN, folder}, folder, {}, 300);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    int files = 0;
    for (const std::string& name : AllModelNames()) {
        EXPECT_EQ(ReadBytes(folder + "/" + name + ".3ds"), ReadBytes(ModelPath(name))) << name;
        ++files;
        File3ds file = Load3ds(name);
        ASSERT_TRUE(file) << name;
        // Textures come from the delivered model's materials, so a texture shared by several
        // materials is compared and counted once per material.
        for (Lib3dsMaterial* m = file->materials; m; m = m->next) {
            std::string texture = m->texture1_map.name;
            EXPECT_EQ(ReadBytes(folder + "/" + texture), ReadBytes(ModelsDir() + "/" + texture)) << texture;
            ++files;
        }
    }
    // Fourteen models plus at least twelve texture comparisons.
    EXPECT_GE(files, 14 + 12);
}
#endif

TEST(DefaultGameTest, PgnIsALegalGameWithCastlingThatEndsInMate)
{
    const std::string pgn = QUILLMOOR_SOURCE_DIR "/content/default-game.pgn";
    // --checkmate keeps only games that end in mate; -Wuci spells every move as its two squares.
    ProcessResult run = RunProcess({"/usr/games/pgn-extract", "-s", "--checkmate", "-Wuci", pgn}, "/");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("Failed to make move"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("[Result \"0-1\"]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("a2c2 0-1"), std::string::npos) << "ends with Fischer's Rc2 mate\n" << run.out;
    EXPECT_NE(run.out.find(" e8g8 "), std::string::npos) << "Black castles\n" << run.out;
    // Long enough to be worth watching, short enough to finish.
    std::regex move(R"(\b[a-h][1-8][a-h][1-8]\b)");
    // Counts every from-square-to-square token in the output; 82 means 41 moves by each side.
    auto moves = std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), move), std::sregex_iterator());
    EXPECT_EQ(moves, 82) << run.out;
}
