#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// One of the moving bulges of the fog sheet: its place on the tile, how far it reaches, how
// high it lifts the sheet and the phase it adds to the texture's v. Rewritten at every
// surface update.
class FogBlob : public Object {
public:
    float x = 0;
    float z = 0;
    float reach = 150;
    float height = 70;
    float phase = 0;
};

// Glowing fog sheets around the origin: one 800 x 800 tile of a 10 x 10-cell grid, bulged by
// three moving blobs, drawn 15 x 15 times side by side, each once upright and once turned
// upside down, added to the picture with the texture "dimensionfog_alpha"; the whole field
// scrolls along z. Its clock runs at one third of the frame time.
class Effect21 : public Effect {
public:
    static constexpr int blobCount = 3;
    static constexpr int tilesPerSide = 15;

    explicit Effect21(Renderer* renderer);
    ~Effect21() override;

    // Builds the tile, loads the texture and shapes the surface for time 0.
    void init();

    // In passes 1, 4 and 16 while enabled.
    void render(Object* caller, int pass) override;
    // While enabled: one third of the step, and the surface is shaped again at the next render.
    void advanceTime(double seconds) override;

    // Places the blobs for the current time and shapes the tile's heights, colours, texture
    // coordinates and normals from them.
    void updateSurface();
    // How far the field has scrolled along z: 600 units per second of effect time, wrapping
    // every tile depth.
    float getScroll() const;

    Mesh* getMesh() const { return mesh.get(); }
    Texture* getTexture() const { return texture.get(); }
    const FogBlob& getBlob(int index) const { return blobs[index]; }
    int getBlobCount() const { return blobs.getCount(); }

private:
    Ref<Mesh> mesh;
    Ref<Texture> texture;
    int columns = 10;
    int rows = 10;
    float halfWidth = 400;
    float halfDepth = 400;
    bool surfaceDirty = false;
    Array<FogBlob> blobs;
};
