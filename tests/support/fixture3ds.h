// Tiny 3DS files for tests, built and written with lib3ds's own API, so what the program reads is what
// lib3ds itself writes. Owns nothing: a built file is handed to the caller (or saved and freed).
#pragma once

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <string>
#include <vector>

namespace fixture3ds {

struct Face {
    int a, b, c;
};

// A mesh with x,y,z per point, u,v per texel (fewer than the points, or none, is allowed) and faces,
// every face using `material` ("" for none). Inserted into the file.
Lib3dsMesh* AddMesh(Lib3dsFile* file, const char* name, const std::vector<float>& points,
                    const std::vector<float>& texels, const std::vector<Face>& faces, const char* material = "");
// A mesh of `count` separate triangles (3 points each, texel (0.25, 0.75) on every point).
Lib3dsMesh* AddTriangles(Lib3dsFile* file, const char* name, int count, const char* material = "");
// A material whose first texture map is `textureMap` ("" for none).
Lib3dsMaterial* AddMaterial(Lib3dsFile* file, const char* name, const char* textureMap = "");
// A node of the type (object, light, camera...) with an id and a parent id, inserted into the file.
Lib3dsNode* AddNode(Lib3dsFile* file, Lib3dsNodeTypes type, const char* name, int id,
                    int parentId = LIB3DS_NO_PARENT);
// Writes the file with lib3ds_file_save and frees it. True when written.
bool SaveAndFree(Lib3dsFile* file, const std::string& path);

// A textured box: mesh "box" of 12 faces with texels on its 24 points, material "boxmat" mapped to
// textureName (no material at all when it is ""), one object node "box". True when written.
bool WriteBoxModel(const std::string& path, const std::string& textureName = "box.png");

}  // namespace fixture3ds
