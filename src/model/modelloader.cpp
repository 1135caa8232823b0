// Placeholder until the model loader lands: loads nothing, builds nothing.
#include "model/modelloader.h"

char textureFolder[256] = "models";

C3DModel::C3DModel() = default;
C3DModel::~C3DModel() = default;

int C3DModel::Load(const char*) { return 0; }
int C3DModel::BuildMesh(Lib3dsNode*) { return 0; }
int C3DModel::LoadTexture(const char*, int*) { return -1; }
