/*
 * Sets up the program's scene from flat quad models written into a temporary folder, with a game
 * plan when one is given. It then turns the scene's visible pieces into a map from square to piece
 * kind. FromFen builds the same kind of map from a FEN, and BoardText prints either map as text,
 * so a test can compare the board it expects with the one the scene shows.
 */
#include "support/playbackboard.h"

#include "app/scenefacts.h"
#include "chess/object3d.h"
#include "support/glcontext.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/fixture3ds.h"

#include <GL/glew.h>

#include <cctype>
#include <climits>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string SquareName(int row, char column)
{
    return std::string(1, column) + std::to_string(row);
}

}  // namespace

bool WriteQuadModel(const std::string& path, const std::vector<QuadMesh>& meshes)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (size_t i = 0; i < meshes.size(); ++i) {
        const QuadMesh& q = meshes[i];
        const std::string name = "quad" + std::to_string(i);
        // Each quad is two triangles on the y=0 plane spanning x0..x1 and z0..z1, with texels at
        // the corners of the unit square.
        fixture3ds::AddMesh(file, name.c_str(), {q.x0, 0, q.z0, q.x1, 0, q.z0, q.x1, 0, q.z1, q.x0, 0, q.z1},
                            {0, 0, 1, 0, 1, 1, 0, 1}, {{0, 1, 2}, {0, 2, 3}});
    }
    return fixture3ds::SaveAndFree(file, path);
}

void WriteFixtureModels(const std::string& folder)
{
    // Every model file in the scene's table is written with the same single quad, so each name the
    // table lists exists as a file.
    for (const scenefacts::ModelFile& model : scenefacts::kModelFiles)
        if (!WriteQuadModel(folder + "/" + model.name + ".3ds", {{-0.5f, 0.0f, 0.5f, 1.0f}}))
            throw std::runtime_error(std::string("cannot write the model ") + model.name);
}

PlaybackBoard::PlaybackBoard(const std::string& gamePlanText) : PlaybackBoard(&gamePlanText) {}

PlaybackBoard::PlaybackBoard(NoGamePlan) : PlaybackBoard(nullptr) {}

PlaybackBoard::PlaybackBoard(const std::string* gamePlanText)
{
    EnsureGLContext();
    glMatrixMode(GL_MODELVIEW);
    const ScopedTempDir temp("quillmoor-playback");
    const std::string& dir = temp.path;
    const std::string models = dir + "/models";
    std::filesystem::create_directory(models);
    WriteFixtureModels(models);
    if (gamePlanText)
        WriteFile(dir + "/gameplan.txt", *gamePlanText);

    char previous[PATH_MAX];
    // The scene is opened and set up with the temporary folder as the working directory, and the
    // previous directory is restored afterwards. A failure to switch in either direction throws.
    if (!getcwd(previous, sizeof previous) || chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    scene.OpenGamePlan();
    scene.SetupBoard();
    if (chdir(previous) != 0)
        throw std::runtime_error("cannot return to " + std::string(previous));
    // The folder goes with `temp`: everything is loaded, and the open plan outlives its name.

    // A piece's kind is the one its model has in the scene's model table, whatever square it stands on,
    // so a piece set up with the wrong model shows as the wrong kind.
    for (const scenefacts::ModelFile& model : scenefacts::kModelFiles)
        if (model.piece != 0)
            kindOfModel[scene.PieceModel(model.piece)] = model.piece;
}

std::map<std::string, char> PlaybackBoard::Occupancy() const
{
    std::map<std::string, char> occupancy;
    for (const auto* pieces : {&scene.whitePieces, &scene.blackPieces})
        for (const C3DObject* piece : *pieces)
            if (piece->IsVisible()) {
                char& kind = occupancy[SquareName(piece->GetRow(), piece->GetColumn())];
                // The first visible piece on a square sets the kind from its model. at() throws if
                // a piece's model is missing from the map built in the constructor.
                kind = kind == 0 ? kindOfModel.at(piece->GetModel()) : '2';  // two on one square shows as '2'
            }
    return occupancy;
}

std::map<std::string, char> PlaybackBoard::FromFen(const std::string& fen)
{
    std::map<std::string, char> occupancy;
    int row = 8;
    char column = 'a';
    // Reads only the placement field: the row counts down from 8, a digit skips that many columns,
    // and a letter is stored under its square. For example, "8/8/8/8/4P3/8/8/8" puts 'P' on e4.
    for (char c : fen) {
        if (c == ' ')
            break;
        if (c == '/') {
            --row;
            column = 'a';
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            column = static_cast<char>(column + (c - '0'));
        } else {
            occupancy[SquareName(row, column)] = c;
            ++column;
        }
    }
    return occupancy;
}

std::string BoardText(const std::map<std::string, char>& occupancy)
{
    std::string text;
    for (int row = 8; row >= 1; --row) {
        for (char column = 'a'; column <= 'h'; ++column) {
            const auto found = occupancy.find(SquareName(row, column));
            text += found == occupancy.end() ? '.' : found->second;
        }
        // Rows are written from 8 down to 1, separated by '/' and ending with a space, in the
        // shape of a FEN placement field.
        text += row > 1 ? '/' : ' ';
    }
    // Any key that is not a square from a1 to h8 is appended as name=kind, so it still appears in
    // a comparison.
    for (const auto& [square, kind] : occupancy)
        if (square.size() != 2 || square[0] < 'a' || square[0] > 'h' || square[1] < '1' || square[1] > '8')
            text += square + "=" + kind + " ";
    return text;
}
