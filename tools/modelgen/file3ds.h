// Writes models as 3DS files through lib3ds's own writing calls. Uses the finished meshes.
#pragma once

#include <string>
#include <vector>

#include "solid.h"
#include "texture.h"

struct MaterialSpec {
    std::string name;     // short: 3DS names are at most 16 characters
    std::string texture;  // file name beside the model, read as "models/" + this name
    Colour diffuse;
};

struct MeshSpec {
    std::string name;  // short: at most 10 characters
    std::string material;
    MeshBuilder mesh;
};

// The material painted with a texture of the content list: named as the texture, its file beside the model.
MaterialSpec TextureMaterial(scenefacts::TextureIndex texture, Colour diffuse);

// Writes one 3DS file with the given materials and meshes; false when the file cannot be written.
bool Write3ds(const std::string& path, const std::vector<MaterialSpec>& materials,
              const std::vector<MeshSpec>& meshes);
