#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Image;
class Mesh;

// A small picture turned into a field of boxes: one box per pixel on a horizontal grid 11 units
// apart, in the pixel's colour and as tall as its alpha says (alpha 0 a flat box, alpha 255 one
// 340 units tall). The field is centred on its position, tumbles slowly, pulses in height and is
// drawn additively in passes 1, 8 and 16; pass 4 draws it with the owner's blend states.
class Effect5 : public Effect {
public:
    static constexpr float cellSize = 11.0f;

    explicit Effect5(Renderer* renderer);
    ~Effect5() override;

    // Time 0 and the box mesh for the picture, which the effect holds from then on. An empty
    // picture gives an empty field that draws nothing.
    void init(Ref<Image> picture);
    void setPosition(const Vector3& position);
    Vector3 getPosition() const { return position; }

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The object transform the boxes are drawn with at the current time and position.
    Matrix worldMatrix() const;

    Mesh* getMesh() const { return boxes.get(); }
    Image* getPicture() const { return picture.get(); }
    const Matrix& getTumble() const { return tumble; }

private:
    // The eight corners of pixel g's box, its base at (x0, z0), from height -h to +h.
    void placeBox(int g, float x0, float z0, float h);
    void drawBoxes();

    Ref<Mesh> boxes;
    Matrix tumble;
    Vector3 position;
    Ref<Image> picture;
    bool rebuild = false;
    float cellX = cellSize;
    float cellZ = cellSize;
};
