#pragma once

#include "core/Array.h"
#include "core/Color.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// One soft dot of the overlay: its centre as fractions of the picture, its current half size
// (the effect's size plus the dot's own offset) and whether its quad must be built again.
class Sprite2D : public Object {
public:
    Sprite2D();

    float x = 0;
    float y = 0;
    float size = 0;
    // From -0.5 to -0.3: a dot shows once the effect's size outgrows it.
    float sizeOffset = 0;
    Color colour{1, 1, 1, 1};
    bool changed = true;
};

// Dots drawn with one texture: their quads are collected in one mesh, built again in the
// render after any dot changed.
class SpriteGroup : public Object {
public:
    SpriteGroup();
    ~SpriteGroup() override;

    Array<Sprite2D> dots;
    // One two-sided material, one texture channel.
    Ref<Mesh> mesh;
    Ref<Texture> texture;
    bool rebuild = false;
};

// 100 soft round dots at random places over the whole picture, subtracted from it like soft
// shadows. One size drives all of them; a dot whose half size falls below 0 is not drawn.
class Effect16 : public Effect {
public:
    static constexpr int dotCount = 100;
    static constexpr int textureEdge = 256;

    explicit Effect16(Renderer* renderer);
    ~Effect16() override;

    // Time 0; one group with a texture of edge 256 and 100 new dots.
    void init();
    // Switches the effect on exactly when the size is above 1e-7 (off otherwise), and keeps it
    // for the next advance.
    void setSize(float newSize);
    float getSize() const { return size; }

    // In passes 1 and 16 while enabled.
    void render(Object* caller, int pass) override;
    // While enabled: every dot takes the size plus its offset.
    void advanceTime(double seconds) override;

    int getGroupCount() const { return groups.getCount(); }
    SpriteGroup* getGroup(int index) const { return groups[index].get(); }

private:
    SpriteGroup* addGroup(int edge);
    void rebuildMesh(SpriteGroup& group);

    Array<Ref<SpriteGroup>> groups;
    float size = 0;
};

// The grey of the dot texture at pixel (column, row) of an edge x edge picture: the square of
// the falloff from 1 at the centre to 0 at half the edge from it.
float softDotGrey(int column, int row, int edge);
