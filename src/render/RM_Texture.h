#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "render/CubeTexture.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

class Renderer;

// One cached texture: the reference of its kind, the lower-cased name it was asked for with.
class TextureEntry {
public:
    static constexpr int plainKind = 1;
    static constexpr int cubeKind = 2;
    static constexpr int sphereMapKind = 3;

    Ref<Texture> texture;
    Ref<SphereMapTexture> sphereMap;
    Ref<CubeTexture> cube;
    String name;
    int32_t kind = 0;
};

// Turns texture names into textures, loading the JPEG pictures of the textures folder the
// first time a name is asked for and handing out the same texture on every later request.
// Plain and sphere-map names may join a colour and an alpha picture with "+"; "mipmap" in a
// plain name asks for mip levels; a cube name is the base of six face pictures. A picture that
// cannot be loaded gives the loader's message and a 1x1 texture, cached like any other.
class RM_Texture {
public:
    RM_Texture() = default;
    RM_Texture(const RM_Texture&) = delete;
    RM_Texture& operator=(const RM_Texture&) = delete;
    virtual ~RM_Texture() = default;

    Ref<Texture> getTexture(String name);
    Ref<SphereMapTexture> getSphereMapTexture(String name);
    Ref<CubeTexture> getCubeTexture(String name);

    // Set by every mode constructor (setResourceRenderer).
    void setRenderer(Renderer* renderer) { this->renderer = renderer; }
    Renderer* getRenderer() const { return renderer; }
    // Drops every entry, releasing the textures nobody else holds; the shell calls it at
    // shutdown while the device still exists.
    void clear() { entries.clear(); }
    int getEntryCount() const { return entries.getCount(); }
    const TextureEntry& getEntry(int index) const { return entries[index]; }

private:
    int find(const String& name, int kind) const;
    Ref<Texture> loadTextureIntern(const String& name);
    Ref<SphereMapTexture> loadSphereMapTextureIntern(const String& name);
    Ref<CubeTexture> loadCubeTextureIntern(const String& name);

    Array<TextureEntry> entries;
    Renderer* renderer = nullptr;
};

extern RM_Texture rmTexture;
