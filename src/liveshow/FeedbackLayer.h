#pragma once

#include "core/Object.h"
#include "core/Ref.h"

class Mesh;
class Renderer;

// The zoom burst of the viewer modes: once per frame the picture drawn so far is copied into a
// texture and added back over it several times, each copy zoomed in a little more, shifted
// towards an adjustable centre and dimmer than the one before. It reads the controller
// parameters 10 to 13 directly (zoom, intensity, centre x, centre y) and is off while the
// intensity is not above 1e-7.
class FeedbackLayer : public Object {
public:
    explicit FeedbackLayer(Renderer* renderer);
    ~FeedbackLayer() override;

    // Draws only in a pass with the bit of the normal frame; the caller is not used.
    virtual void render(Object* caller, int passFlags);
    virtual void update(double) {}

    // Builds the screen quad and keeps the number of copies.
    void init(int copies);

    int getCount() const { return count; }
    Mesh* getQuad() const { return quad.get(); }

private:
    Ref<Mesh> quad;
    Renderer* renderer;
    int count = 0;
};

// Copy i of count under the controller values: its brightness and the texture coordinates of
// the quad's corners (0 top left, then clockwise).
struct FeedbackCopy {
    float brightness;
    float u[4];
    float v[4];
};
FeedbackCopy feedbackCopy(int i, int count, float zoom, float intensity, float centreX, float centreY);
