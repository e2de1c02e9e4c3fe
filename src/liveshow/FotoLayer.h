#pragma once

#include "bases/PartSTD.h"
#include "core/Ref.h"

class Image;
class Mesh;
class NormalMapTexture;
class Texture;
class Vector3;

// A photograph with an alpha mask laid over the screen, lit by a light circling over a normal
// map, and wiped in and out along the grey levels of a mask picture: as the amount falls from
// 2 to 0 the photograph, shifted right by up to its whole width, slides back into place, the
// parts under dark mask pixels first. Active while the amount is at most 1.9999999, so an
// amount of 2 hides it.
class FotoLayer : public PartSTD {
public:
    static constexpr int gridColumns = 20;
    static constexpr int gridRows = 20;
    static constexpr int normalMapSize = 512;

    explicit FotoLayer(PartSTDFunctions* owner);
    ~FotoLayer() override;

    // Eases on every call; draws while active in the normal frame.
    void render(Object* caller, int passFlags) override;
    // While active the time, and with it the light, moves on.
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // The wipe mask from "einblend1" at one pixel per grid vertex, the grid, the photograph
    // "FotoLayer1" with the alpha of "AlphaMaskLayer1" and the normal map from the encoded
    // normals of "NormalMapLayer1"; time and amounts back to 0.
    void init();
    // Active while value <= 1.9999999, inactive above it.
    void setAmount(float value);

    bool isActive() const { return active; }
    double getTime() const { return time; }
    float getTargetAmount() const { return targetAmount; }
    float getCurrentAmount() const { return currentAmount; }
    Mesh* getGrid() const { return grid.get(); }
    NormalMapTexture* getNormalMap() const { return normalMap.get(); }
    Texture* getPhoto() const { return photo.get(); }
    Image* getMask() const { return mask.get(); }

private:
    // The mask's grey at a vertex, 0 to 1; 0 everywhere for a mask that does not have one pixel
    // per vertex.
    float maskGrey(int vertex) const;

    Ref<Mesh> grid;
    Ref<Texture> photo;
    Ref<NormalMapTexture> normalMap;
    float z = 50;
    int columns = gridColumns;
    int rows = gridRows;
    float halfWidth = 0.5f;
    float halfHeight = 0.5f;
    float textureScale = 1;
    double time = 0;
    Ref<Image> mask;
    bool active = false;
    float targetAmount = 0;
    float currentAmount = 0;
};

// How far a vertex over a mask pixel of the given grey samples the photograph to the left, in
// photograph widths: grey - 1 + amount, limited to 0..1.
float fotoWipeShift(float grey, float amount);
// The light over the normal map at a layer time: normalised (sin 1.9 t, cos 1.9 t, -1).
Vector3 fotoLightDirection(double time);
