// quillmoor-modelgen: writes the fourteen 3DS models and their PNG textures into one folder. Their names
// are the content list's (app/contentnames.h, from cmake/content.cmake), the program's own model table.
// Usage: quillmoor-modelgen <folder>. The output is the same, byte for byte, on every run.
#include <IL/il.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scenefacts.h"
#include "file3ds.h"
#include "pieces.h"
#include "platform/cmdline.h"
#include "platform/standardstreams.h"
#include "scenery.h"

namespace {

const ProgramHelp kHelp = {
    "quillmoor-modelgen",
    "usage: quillmoor-modelgen FOLDER\n",
    "Writes the fourteen 3DS models and their PNG textures into FOLDER, making it if needed.\n"
    "  -h, --help       this help\n"
    "  -V, --version    the version\n",
};

Image PieceWoodImage(const WoodStyle& style)
{
    constexpr int size = 256;
    Image image(size, size);
    for (int row = 0; row < size; ++row) {
        double v = 1.0 - (row + 0.5) / size;
        for (int col = 0; col < size; ++col) {
            double u = (col + 0.5) / size;
            Colour c = Wood(u, v, style);
            // The bottom band is kept dark for the slit, the eyes and other cuts into the wood.
            if (v < kShadowBandTop)
                c = c * 0.18;
            image.Set(col, row, c);
        }
    }
    return image;
}

// The shape of a piece named by its FEN letter in the model table.
PieceKind KindOf(char piece)
{
    switch (std::tolower(static_cast<unsigned char>(piece))) {
    case 'p': return PieceKind::Pawn;
    case 'r': return PieceKind::Rook;
    case 'n': return PieceKind::Knight;
    case 'b': return PieceKind::Bishop;
    case 'q': return PieceKind::Queen;
    default: return PieceKind::King;
    }
}

std::string ModelFilePath(const std::string& folder, scenefacts::ModelIndex model)
{
    return folder + "/" + scenefacts::kModelFiles[model].name + ".3ds";
}

bool Save(const std::string& path, const std::vector<MaterialSpec>& materials, const std::vector<MeshSpec>& meshes)
{
    size_t faces = 0;
    for (const MeshSpec& m : meshes)
        faces += m.mesh.Faces().size();
    if (!Write3ds(path, materials, meshes)) {
        std::fprintf(stderr, "quillmoor-modelgen: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%-24s %6zu triangles\n", std::filesystem::path(path).filename().c_str(), faces);
    return true;
}

}  // namespace

namespace {

int Run(int argc, char** argv)
{
    std::string folder;
    const int status = ParseOnlyOperand(argc, argv, kHelp, "give one output folder", folder);
    if (status >= 0)
        return status;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ilInit();

    ModelContent board = MakeBoard(folder);
    ModelContent sky = MakeSkyBox(folder);
    if (board.meshes.empty() || sky.meshes.empty()) {
        std::fprintf(stderr, "quillmoor-modelgen: cannot write the textures into %s\n", folder.c_str());
        return 1;
    }
    if (!Save(ModelFilePath(folder, scenefacts::kChessboard), board.materials, board.meshes) ||
        !Save(ModelFilePath(folder, scenefacts::kSkybox), sky.materials, sky.meshes))
        return 1;

    // Boxwood for White, ebony for Black: one geometry, two woods.
    const WoodStyle boxwood{{0.98, 0.87, 0.64}, {0.88, 0.71, 0.46}, 7.0, 0.4, 71};
    const WoodStyle ebony{{0.30, 0.20, 0.15}, {0.16, 0.10, 0.07}, 7.0, 0.4, 73};
    if (!SaveTexture(PieceWoodImage(boxwood), folder, scenefacts::kBoxwoodTexture) ||
        !SaveTexture(PieceWoodImage(ebony), folder, scenefacts::kEbonyTexture)) {
        std::fprintf(stderr, "quillmoor-modelgen: cannot write the piece textures into %s\n", folder.c_str());
        return 1;
    }
    const std::vector<MaterialSpec> white = {TextureMaterial(scenefacts::kBoxwoodTexture, {0.95, 0.85, 0.65})};
    const std::vector<MaterialSpec> black = {TextureMaterial(scenefacts::kEbonyTexture, {0.25, 0.17, 0.12})};
    // Every piece of the program's model table, White's and Black's from one geometry.
    for (int model = 0; model < scenefacts::kModelCount; ++model) {
        const char piece = scenefacts::kModelFiles[model].piece;
        if (piece == 0)
            continue;
        const bool isWhite = std::isupper(static_cast<unsigned char>(piece)) != 0;
        Solid shape = PieceSolid(KindOf(piece));
        // Black's pieces face the other way: turned half round, not mirrored, so windings hold.
        if (!isWhite)
            TurnAboutZ(shape, 2);
        MeshBuilder mesh;
        mesh.AddSolid(shape);
        const std::vector<MaterialSpec>& wood = isWhite ? white : black;
        if (!Save(ModelFilePath(folder, static_cast<scenefacts::ModelIndex>(model)), wood,
                  {{"piece", wood[0].name, mesh}}))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    return FinishStandardOutput("quillmoor-modelgen", Run(argc, argv));
}
