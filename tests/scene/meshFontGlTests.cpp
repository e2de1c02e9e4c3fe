// The sample show's mesh font drawing a text on the GL device, letter by letter at the places
// the caller sets.

#include "../tools/sampleTestSupport.h"
#include "render/RenderLight.h"
#include "scene/MeshFont.h"
#include "scene/RM_Object.h"
#include "sceneGraphGlSupport.h"

using namespace scenetest;

TEST_F(SceneGlTest, TheSampleFontDrawsAText)
{
    useSampleShowAsProgramFolder();
    rmObject.setRenderer(renderer.get());
    MeshFont font(renderer.get());
    font.load("berlinFont");
    ASSERT_TRUE(font.getScene());

    beginFrame(3);
    Ref<DirectionalRenderLight> light(new DirectionalRenderLight(renderer.get()));
    light->setDiffuse(Color(1, 1, 1, 1));
    light->setDirection(Vector3(0.3f, -0.3f, 1));
    light->setEnabled(true);
    const char* text = "HALLO 42!";
    const float advance = 0.3f;
    for (int i = 0; text[i]; ++i) {
        renderer->setObjectTransform(Matrix(Vector3(-1.35f + advance * float(i), -0.17f, 0)), 0);
        font.renderChar(text[i]);
    }
    Ref<Image> picture = endFrame("meshFontText");
    light->setEnabled(false);

    // Columns of the letters' middles; the space draws nothing.
    auto column = [](int i) { return int((((-1.35f + 0.3f * float(i) + 0.12f) / 1.8f) + 1) / 2 * width); };
    auto letterDrawn = [&](int i) {
        for (int y = height / 2 - 12; y <= height / 2 + 8; ++y) {
            for (int x = column(i) - 3; x <= column(i) + 3; ++x) {
                if (!isBackground(at(picture, x, y))) return true;
            }
        }
        return false;
    };
    for (int i : {0, 1, 2, 3, 4, 6, 7, 8}) EXPECT_TRUE(letterDrawn(i)) << text[i];
    EXPECT_FALSE(letterDrawn(5));
    rmObject.setRenderer(nullptr);
}
