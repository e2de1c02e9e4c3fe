/*
 * Keeps the table of textures bound to the eight stages free of pointers to destroyed textures and
 * forces fresh binds.
 */
#include "render/BaseTexture.h"

BaseTexture::~BaseTexture()
{
    for (BaseTexture*& bound : boundTextures) {
        if (bound == this) bound = nullptr;
    }
}

void BaseTexture::unbindFromStage(int stage) {}

void BaseTexture::unbindEverywhere()
{
    for (int stage = 0; stage < 8; stage++) {
        if (boundTextures[stage] != this) continue;
        unbindFromStage(stage);
        boundTextures[stage] = nullptr;
    }
}
