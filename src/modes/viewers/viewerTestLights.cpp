/*
 * Builds three enabled directional lights from a small table and appends them, keeping those
 * already in the caller's array.
 */
#include "modes/viewers/viewerTestLights.h"

#include "core/Color.h"
#include "core/Vector3.h"
#include "render/RenderLight.h"

void addRgbTestLights(Renderer* renderer, Array<Ref<DirectionalRenderLight>>& lights)
{
    const struct {
        Color diffuse;
        Vector3 direction;
    } rgb[3] = {{Color(1, 0, 0, 1), Vector3(1, 0, 0)}, {Color(0, 1, 0, 1), Vector3(0, -1, 0)},
                {Color(0, 0, 1, 1), Vector3(0, 0, 1)}};
    for (const auto& light : rgb) {
        Ref<DirectionalRenderLight> made(new DirectionalRenderLight(renderer));
        made->setDiffuse(light.diffuse);
        made->setSpecular(Color(1, 1, 1, 1));
        made->setIntensity(1);
        // The table is const and normalize works in place, so a copy is normalized; these
        // directions already have length 1.
        Vector3 direction = light.direction;
        direction.normalize();
        made->setDirection(direction);
        made->setEnabled(true);
        *lights.append() = made;
    }
}
