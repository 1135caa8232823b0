// 3DS output: materials with a texture map, and meshes with points, texels, faces and smoothing groups.
#include "file3ds.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>

#include <cstdio>
#include <cstring>

namespace {

// Copies with snprintf, so a name longer than the fixed field keeps its first size - 1 characters
// and the field still ends in a terminating zero instead of running past its end.
void CopyName(char* to, size_t size, const std::string& from)
{
    std::snprintf(to, size, "%s", from.c_str());
}

}  // namespace

// The material takes the texture's name from kTextureNames, which is also the name a mesh gives as
// its material, so the faces written by Write3ds find this material by that same string.
MaterialSpec TextureMaterial(scenefacts::TextureIndex texture, Colour diffuse)
{
    return {scenefacts::kTextureNames[texture], TextureFileName(texture), diffuse};
}

bool Write3ds(const std::string& path, const std::vector<MaterialSpec>& materials,
              const std::vector<MeshSpec>& meshes)
{
    // A 3DS mesh counts and indexes its points and faces in 16 bits.
    for (const MeshSpec& entry : meshes) {
        // Checked for every mesh before any lib3ds object is made, so an oversized mesh returns
        // false without building half a file; 65535 is the largest count a 16-bit field holds.
        if (entry.mesh.Points().size() > 65535 || entry.mesh.Faces().size() > 65535) {
            std::fprintf(stderr, "quillmoor-modelgen: mesh %s is too large for a 3DS file\n", entry.name.c_str());
            return false;
        }
    }
    Lib3dsFile* file = lib3ds_file_new();
    for (const MaterialSpec& entry : materials) {
        Lib3dsMaterial* material = lib3ds_material_new();
        CopyName(material->name, sizeof material->name, entry.name);
        // Only the diffuse colour differs between materials: ambient is always 0.3 of it (0.9
        // becomes 0.27), and specular is always 0.9 grey with shininess 0.4.
        const float colour[3] = {float(entry.diffuse.x), float(entry.diffuse.y), float(entry.diffuse.z)};
        for (int i = 0; i < 3; ++i) {
            material->ambient[i] = colour[i] * 0.3f;
            material->diffuse[i] = colour[i];
            material->specular[i] = 0.9f;
        }
        material->shininess = 0.4f;
        material->shading = LIB3DS_PHONG;
        CopyName(material->texture1_map.name, sizeof material->texture1_map.name, entry.texture);
        material->texture1_map.percent = 1.0f;
        lib3ds_file_insert_material(file, material);
    }
    for (const MeshSpec& entry : meshes) {
        const std::vector<MeshPoint>& points = entry.mesh.Points();
        const std::vector<MeshFace>& faces = entry.mesh.Faces();
        Lib3dsMesh* mesh = lib3ds_mesh_new(entry.name.c_str());
        lib3ds_matrix_identity(mesh->matrix);
        // The texel list is as long as the point list, so texel i is the texture coordinate of
        // point i, and a face's three point indices select both.
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(points.size()));
        lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(points.size()));
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(faces.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            mesh->pointL[i].pos[0] = static_cast<float>(points[i].pos.x);
            mesh->pointL[i].pos[1] = static_cast<float>(points[i].pos.y);
            mesh->pointL[i].pos[2] = static_cast<float>(points[i].pos.z);
            mesh->texelL[i][0] = static_cast<float>(points[i].uv.x);
            mesh->texelL[i][1] = static_cast<float>(points[i].uv.y);
        }
        for (size_t i = 0; i < faces.size(); ++i) {
            Lib3dsFace& face = mesh->faceL[i];
            CopyName(face.material, sizeof face.material, entry.material);
            for (int c = 0; c < 3; ++c)
                face.points[c] = static_cast<Lib3dsWord>(faces[i].points[c]);
            // All three edges are marked visible.
            face.flags = LIB3DS_FACE_FLAG_VIS_AC | LIB3DS_FACE_FLAG_VIS_BC | LIB3DS_FACE_FLAG_VIS_AB;
            // The 3DS smoothing bitmask is passed through: faces sharing any bit are shaded as one
            // smooth surface, and faces sharing none keep a crease between them.
            face.smoothing = faces[i].smoothing;
        }
        lib3ds_file_insert_mesh(file, mesh);
    }
    // The file holds the inserted materials and meshes, so this one free releases them all,
    // whether or not the save succeeded.
    bool ok = lib3ds_file_save(file, path.c_str()) == LIB3DS_TRUE;
    lib3ds_file_free(file);
    return ok;
}
