// Reading the generated content back for the content tests: 3DS files through lib3ds, images
// through DevIL with its default settings (as the program reads them), and the measures the tests
// take of them. Owns nothing beyond what each call returns.
#pragma once

#include "app/scenefacts.h"

#include <IL/il.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace content {

inline std::string ModelsDir()
{
    return QUILLMOOR_RUN_DIR "/models";
}
inline std::string ModelPath(const std::string& name)
{
    return ModelsDir() + "/" + name + ".3ds";
}

// The twelve piece models and all fourteen, by name, from the program's own model table.
inline const std::vector<std::string> kPieceNames = [] {
    std::vector<std::string> names;
    for (const scenefacts::ModelFile& model : scenefacts::kModelFiles)
        if (model.piece != 0)
            names.push_back(model.name);
    return names;
}();

inline std::vector<std::string> AllModelNames()
{
    std::vector<std::string> names;
    for (const scenefacts::ModelFile& model : scenefacts::kModelFiles)
        names.push_back(model.name);
    return names;
}

using scenefacts::kPieceScale;     // the scene draws every piece at this scale
constexpr double kSquare = 2.475;  // width of one square in world units

struct FileDeleter {
    void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
using File3ds = std::unique_ptr<Lib3dsFile, FileDeleter>;

inline File3ds Load3ds(const std::string& name)
{
    return File3ds(lib3ds_file_load(ModelPath(name).c_str()));
}

struct Vec {
    double x = 0, y = 0, z = 0;
};
inline Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec CrossOf(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double DotOf(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec PointOf(const Lib3dsMesh* mesh, int index)
{
    const Lib3dsVector& p = mesh->pointL[index].pos;
    return {p[0], p[1], p[2]};
}

template <typename F>
void ForEachMesh(Lib3dsFile* file, F f)
{
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next)
        f(mesh);
}

inline size_t TriangleCount(Lib3dsFile* file)
{
    size_t count = 0;
    ForEachMesh(file, [&](Lib3dsMesh* m) { count += m->faces; });
    return count;
}

// Volume enclosed by the faces, positive when their fronts point outward.
inline double SignedVolume(Lib3dsFile* file)
{
    double volume = 0.0;
    ForEachMesh(file, [&](Lib3dsMesh* m) {
        for (Lib3dsDword i = 0; i < m->faces; ++i) {
            Vec a = PointOf(m, m->faceL[i].points[0]), b = PointOf(m, m->faceL[i].points[1]),
                c = PointOf(m, m->faceL[i].points[2]);
            volume += DotOf(a, CrossOf(b, c)) / 6.0;
        }
    });
    return volume;
}

// Edges walked one way by a face but never the other way by another: zero for a closed surface
// whose faces all wind the same way. Edges are matched by their end positions, since a crease or a
// change of texture splits one corner into several points.
inline size_t UnpairedEdges(const Lib3dsMesh* mesh)
{
    using Position = std::array<float, 3>;
    auto at = [&](int index) {
        const Lib3dsVector& p = mesh->pointL[index].pos;
        return Position{p[0], p[1], p[2]};
    };
    std::map<std::pair<Position, Position>, int> walked;
    for (Lib3dsDword i = 0; i < mesh->faces; ++i)
        for (int c = 0; c < 3; ++c)
            ++walked[{at(mesh->faceL[i].points[c]), at(mesh->faceL[i].points[(c + 1) % 3])}];
    size_t unpaired = 0;
    for (const auto& [edge, count] : walked) {
        auto reverse = walked.find({edge.second, edge.first});
        if (reverse == walked.end() || reverse->second != count)
            unpaired += count;
    }
    return unpaired;
}

struct Bounds {
    Vec min{1e30, 1e30, 1e30};
    Vec max{-1e30, -1e30, -1e30};
};

inline Bounds BoundsOf(Lib3dsFile* file)
{
    Bounds b;
    ForEachMesh(file, [&](Lib3dsMesh* m) {
        for (Lib3dsDword i = 0; i < m->points; ++i) {
            Vec p = PointOf(m, i);
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
        }
    });
    return b;
}

// An image as DevIL delivers it with its default settings: for a PNG, the top row first.
struct Picture {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;
    std::vector<unsigned char> data;

    // Brightness 0..1 of the pixel at column x, row y from the top.
    double Brightness(int x, int y) const
    {
        const unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
        return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
    }
    std::array<double, 3> Rgb(int x, int y) const
    {
        const unsigned char* p = &data[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
        return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
    }
    // Linear filtering with repeat wrapping at texture coordinate (u, v), v = 1 at the top,
    // just as the loader's t = 1 - v meets OpenGL's first row at t = 0.
    std::array<double, 3> Sample(double u, double v) const
    {
        double x = u * width - 0.5, y = (1.0 - v) * height - 0.5;
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        double fx = x - x0, fy = y - y0;
        std::array<double, 3> out{0, 0, 0};
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                int px = ((x0 + dx) % width + width) % width, py = ((y0 + dy) % height + height) % height;
                double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                std::array<double, 3> c = Rgb(px, py);
                for (int k = 0; k < 3; ++k)
                    out[k] += w * c[k];
            }
        return out;
    }
};

inline bool LoadPicture(const std::string& path, Picture& picture)
{
    ilInit();
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    bool ok = ilLoadImage(path.c_str()) == IL_TRUE;
    if (ok) {
        ok = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT &&
             (ilGetInteger(IL_IMAGE_FORMAT) == IL_RGB || ilGetInteger(IL_IMAGE_FORMAT) == IL_RGBA) &&
             ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE;
        picture.width = ilGetInteger(IL_IMAGE_WIDTH);
        picture.height = ilGetInteger(IL_IMAGE_HEIGHT);
        picture.bytesPerPixel = ilGetInteger(IL_IMAGE_BPP);
        const unsigned char* bytes = ilGetData();
        picture.data.assign(bytes,
                            bytes + static_cast<size_t>(picture.width) * picture.height * picture.bytesPerPixel);
    }
    ilDeleteImages(1, &image);
    return ok;
}

// The texture image of a mesh, through its first face's material, as the loader finds it.
inline std::string TexturePath(Lib3dsFile* file, const Lib3dsMesh* mesh)
{
    Lib3dsMaterial* material = lib3ds_file_material_by_name(file, mesh->faceL[0].material);
    return material ? ModelsDir() + "/" + material->texture1_map.name : std::string();
}

// The texture coordinate at point (x, y) of a flat mesh in a plane of constant z, or false when no
// face of the mesh covers the point.
inline bool TexelAt(const Lib3dsMesh* mesh, double x, double y, double& u, double& v)
{
    for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
        const Lib3dsWord* idx = mesh->faceL[i].points;
        Vec a = PointOf(mesh, idx[0]), b = PointOf(mesh, idx[1]), c = PointOf(mesh, idx[2]);
        double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::abs(det) < 1e-12)
            continue;
        double l1 = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
        double l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
        double l0 = 1.0 - l1 - l2;
        if (l0 < -1e-6 || l1 < -1e-6 || l2 < -1e-6)
            continue;
        u = l0 * mesh->texelL[idx[0]][0] + l1 * mesh->texelL[idx[1]][0] + l2 * mesh->texelL[idx[2]][0];
        v = l0 * mesh->texelL[idx[0]][1] + l1 * mesh->texelL[idx[1]][1] + l2 * mesh->texelL[idx[2]][1];
        return true;
    }
    return false;
}

// The named mesh with its texture image loaded into `picture`, or null when either is missing.
inline Lib3dsMesh* MeshWithPicture(Lib3dsFile* file, const char* name, Picture& picture)
{
    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, name);
    return mesh && LoadPicture(TexturePath(file, mesh), picture) ? mesh : nullptr;
}

}  // namespace content
