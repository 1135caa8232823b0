/*
 * Builds lib3ds meshes, materials and nodes from plain arrays and inserts them into a file, which
 * the caller later saves with SaveAndFree. AddTriangles and WriteBoxModel generate point, texel
 * and face arrays and pass them through AddMesh. WriteBoxModel also adds a material and an object
 * node, then saves the file.
 */
#include "support/fixture3ds.h"

#include <cstring>

namespace fixture3ds {

namespace {

// Copies at most size-1 characters and always terminates the copy, because strncpy leaves no
// terminator when the source fills the buffer. A longer name is cut short.
void CopyName(char* to, size_t size, const char* from)
{
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

}  // namespace

Lib3dsMesh* AddMesh(Lib3dsFile* file, const char* name, const std::vector<float>& points,
                    const std::vector<float>& texels, const std::vector<Face>& faces, const char* material)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    if (!points.empty()) {
        // The point count is the array size divided by 3, so trailing values that make no whole
        // point are dropped. For example, 10 floats give 3 points.
        lib3ds_mesh_new_point_list(mesh, Lib3dsDword(points.size() / 3));
        for (Lib3dsDword i = 0; i < mesh->points; ++i)
            for (int j = 0; j < 3; ++j)
                mesh->pointL[i].pos[j] = points[3 * i + j];
    }
    if (!texels.empty()) {
        lib3ds_mesh_new_texel_list(mesh, Lib3dsDword(texels.size() / 2));
        for (Lib3dsDword i = 0; i < mesh->texels; ++i) {
            mesh->texelL[i][0] = texels[2 * i];
            mesh->texelL[i][1] = texels[2 * i + 1];
        }
    }
    if (!faces.empty()) {
        lib3ds_mesh_new_face_list(mesh, Lib3dsDword(faces.size()));
        for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
            // Indices are narrowed to Lib3dsWord, so each must fit that type and refer to a point
            // of this mesh.
            mesh->faceL[i].points[0] = Lib3dsWord(faces[i].a);
            mesh->faceL[i].points[1] = Lib3dsWord(faces[i].b);
            mesh->faceL[i].points[2] = Lib3dsWord(faces[i].c);
            CopyName(mesh->faceL[i].material, sizeof mesh->faceL[i].material, material);
        }
    }
    lib3ds_file_insert_mesh(file, mesh);
    return mesh;
}

Lib3dsMesh* AddTriangles(Lib3dsFile* file, const char* name, int count, const char* material)
{
    std::vector<float> points;
    std::vector<float> texels;
    std::vector<Face> faces;
    for (int i = 0; i < count; ++i) {
        const float x = float(i);
        // Triangle i spans x from i to i+1 on the z=0 plane, so no two triangles share points. A
        // count of 2 gives 6 points and the faces {0,1,2} and {3,4,5}.
        points.insert(points.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
        for (int c = 0; c < 3; ++c)
            texels.insert(texels.end(), {0.25f, 0.75f});
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    return AddMesh(file, name, points, texels, faces, material);
}

Lib3dsMaterial* AddMaterial(Lib3dsFile* file, const char* name, const char* textureMap)
{
    Lib3dsMaterial* material = lib3ds_material_new();
    CopyName(material->name, sizeof material->name, name);
    CopyName(material->texture1_map.name, sizeof material->texture1_map.name, textureMap);
    lib3ds_file_insert_material(file, material);
    return material;
}

Lib3dsNode* AddNode(Lib3dsFile* file, Lib3dsNodeTypes type, const char* name, int id, int parentId)
{
    Lib3dsNode* node = nullptr;
    switch (type) {
    case LIB3DS_LIGHT_NODE: node = lib3ds_node_new_light(); break;
    case LIB3DS_CAMERA_NODE: node = lib3ds_node_new_camera(); break;
    case LIB3DS_AMBIENT_NODE: node = lib3ds_node_new_ambient(); break;
    default: node = lib3ds_node_new_object(); break;
    }
    CopyName(node->name, sizeof node->name, name);
    // Both ids are narrowed to Lib3dsWord, and the header's default LIB3DS_NO_PARENT goes through
    // the same cast.
    node->node_id = Lib3dsWord(id);
    node->parent_id = Lib3dsWord(parentId);
    lib3ds_file_insert_node(file, node);
    return node;
}

bool SaveAndFree(Lib3dsFile* file, const std::string& path)
{
    // The file is freed whether or not the save succeeded, so the caller's pointer is dead
    // afterwards.
    const bool saved = lib3ds_file_save(file, path.c_str()) != 0;
    lib3ds_file_free(file);
    return saved;
}

bool WriteBoxModel(const std::string& path, const std::string& textureName)
{
    Lib3dsFile* file = lib3ds_file_new();
    // Four corners per side, so each side has its own texture coordinates.
    const float sides[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<float> points;
    std::vector<float> texels;
    std::vector<Face> faces;
    for (int side = 0; side < 6; ++side) {
        for (int c = 0; c < 4; ++c) {
            points.insert(points.end(), sides[side][c], sides[side][c] + 3);
            texels.insert(texels.end(), corners[c], corners[c] + 2);
        }
        // Each side adds four points, so its two triangles index from 4*side. Side 1 uses points 4
        // to 7 as the faces {4,5,6} and {4,6,7}, splitting the quad along one diagonal.
        const int first = 4 * side;
        faces.push_back({first, first + 1, first + 2});
        faces.push_back({first, first + 2, first + 3});
    }
    // With no texture name, the faces carry an empty material name and no material is inserted.
    const char* material = textureName.empty() ? "" : "boxmat";
    if (!textureName.empty())
        AddMaterial(file, material, textureName.c_str());
    AddMesh(file, "box", points, texels, faces, material);
    AddNode(file, LIB3DS_OBJECT_NODE, "box", 0);
    return SaveAndFree(file, path);
}

}  // namespace fixture3ds
