/*
 * Loads pictures by name, makes plain, sphere-map and cube textures from them and keeps each in
 * one shared list. A getter lower-cases the name, searches the list by name and kind, and on a
 * miss calls its load method, which appends the new entry. The same name can therefore stand in
 * the list once for each kind. The renderer must be set before the first miss, as it creates the
 * textures. Entries hold references, so textures stay alive until clear.
 */
#include "render/RM_Texture.h"

#include "core/diagnostics.h"
#include "host/process/hostClock.h"
#include "io/Image.h"
#include "render/CubeTexture.h"
#include "render/RenderCaps.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

RM_Texture rmTexture;

namespace {

// Rounds up: 300 gives 512, 256 stays 256, and zero or less gives 1. The limit of 1 << 30 stops
// the shift before it would overflow an int.
int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// The colour and the alpha part of a name joined with "+" (no alpha without one).
void splitName(const String& name, String& colour, String& alpha)
{
    // Only the first "+" splits the name: "leaf+mask" has it at 4, so the colour is "leaf" and the
    // alpha starts at 5. Any further "+" stays in the alpha part.
    int plus = -1;
    for (int i = 0; i < name.getLength(); i++) {
        if (name[i] == '+') {
            plus = i;
            break;
        }
    }
    if (plus < 0) {
        colour = name;
        alpha = String();
        return;
    }
    colour = String(name.getText(), plus);
    alpha = String(name.getText() + plus + 1);
}

// The loader's picture, or a 1x1 opaque black one where it gave nothing to make a texture of.
Ref<Image> loadPicture(const String& colour, const String& alpha)
{
    Ref<Image> picture = loadImageWithAlpha(colour, alpha, -1, -1);
    // Covers a null reference as well as an empty picture, so callers can use the result without
    // testing the reference.
    if (picture.isEmpty() || picture->isEmpty() || picture->width < 1 || picture->height < 1) {
        picture = new Image;
        if (picture->create(1, 1)) picture->pixels[0] = 0xFF000000u;
    }
    return picture;
}

} // namespace

// Expects the name already lower-cased, as the getters pass it. Returns the index of the first
// match, or -1.
int RM_Texture::find(const String& name, int kind) const
{
    for (int i = 0; i < entries.getCount(); i++) {
        if (entries[i].kind == kind && entries[i].name == name) return i;
    }
    return -1;
}

Ref<Texture> RM_Texture::getTexture(String name)
{
    String key = name.toLower();
    int hit = find(key, TextureEntry::plainKind);
    if (hit >= 0) return entries[hit].texture;
    if (!renderer) {
        fatalError("RM_Texture - no renderer");
        // This texture is not entered in the list, so the same name can still load properly once a
        // renderer is set.
        return Ref<Texture>(new Texture(nullptr));
    }
    Ref<Texture> made = loadTextureIntern(key);
    // Only a request that had to load gets here; a cached one has returned above.
    hostSleep(5);
    return made;
}

Ref<SphereMapTexture> RM_Texture::getSphereMapTexture(String name)
{
    String key = name.toLower();
    int hit = find(key, TextureEntry::sphereMapKind);
    // The entry's kind tells which of its three references is filled, so a match on sphereMapKind
    // must read sphereMap.
    if (hit >= 0) return entries[hit].sphereMap;
    if (!renderer) {
        fatalError("RM_Texture - no renderer");
        return Ref<SphereMapTexture>(new SphereMapTexture(nullptr));
    }
    Ref<SphereMapTexture> made = loadSphereMapTextureIntern(key);
    hostSleep(5);
    return made;
}

Ref<CubeTexture> RM_Texture::getCubeTexture(String name)
{
    String key = name.toLower();
    int hit = find(key, TextureEntry::cubeKind);
    if (hit >= 0) return entries[hit].cube;
    if (!renderer) {
        fatalError("RM_Texture - no renderer");
        return Ref<CubeTexture>(new CubeTexture(nullptr));
    }
    Ref<CubeTexture> made = loadCubeTextureIntern(key);
    hostSleep(5);
    return made;
}

Ref<Texture> RM_Texture::loadTextureIntern(const String& name)
{
    String colour, alpha;
    splitName(name, colour, alpha);
    // Searches the whole joined name, alpha part included. The word is not removed, so it also
    // stays in the picture name given to the loader.
    bool mipmapAsked = name.find("mipmap") >= 0;

    Ref<Texture> texture = renderer->createTexture();
    Ref<Image> picture = loadPicture(colour, alpha);

    const RenderCaps* caps = renderer->getCaps();
    // Sizes are rounded up first and then limited: a 300 x 200 picture becomes 512 x 256, and 256
    // x 256 on a device limited to 256. A limit of 0 counts as no limit.
    int width = nextPowerOfTwo(picture->width);
    int height = nextPowerOfTwo(picture->height);
    if (caps->MaxTextureWidth > 0 && width > caps->MaxTextureWidth) width = caps->MaxTextureWidth;
    if (caps->MaxTextureHeight > 0 && height > caps->MaxTextureHeight) height = caps->MaxTextureHeight;
    // Textures below 512 both ways get mip levels unasked: 256 x 256 has them, while 512 x 256 has
    // them only if the name asks.
    bool mipmap = mipmapAsked || (width < 512 && height < 512);

    // The picture is stretched to the final size in a temporary image and then copied to the top
    // level.
    Image scaled;
    if (scaled.create(width, height)) scaled.blitScaled(*picture, 0, 0, width, height);
    texture->create(width, height, mipmap, defaultTextureFormat);
    Ref<Image> level = texture->getImage(0);
    if (level) level->blit(scaled, 0, 0);
    // The top level must be filled by now, since the smaller ones are made from it, and finalize
    // has to come after both.
    texture->generateMipLevelsFromTop();
    texture->finalize();

    TextureEntry* entry = entries.append();
    entry->texture = texture;
    entry->name = name;
    entry->kind = TextureEntry::plainKind;
    return texture;
}

Ref<SphereMapTexture> RM_Texture::loadSphereMapTextureIntern(const String& name)
{
    String colour, alpha;
    splitName(name, colour, alpha);
    Ref<SphereMapTexture> texture = renderer->createSphereMapTexture();
    Ref<Image> picture = loadPicture(colour, alpha);

    // Keeps the picture's own size, without the rounding and limits applied to plain textures, so
    // the copy below needs no scaling.
    texture->create(picture->width, picture->height, true, defaultTextureFormat);
    Ref<Image> level = texture->getImage(0);
    if (level) level->blit(*picture, 0, 0);
    texture->generateMipLevelsFromTop();
    texture->finalize();

    TextureEntry* entry = entries.append();
    entry->sphereMap = texture;
    entry->name = name;
    entry->kind = TextureEntry::sphereMapKind;
    return texture;
}

Ref<CubeTexture> RM_Texture::loadCubeTextureIntern(const String& name)
{
    // The position in this list is also the face index given to getImage, so reordering it would
    // put pictures on the wrong faces.
    static const char* const suffixes[6] = {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"};
    Ref<Image> pictures[6];
    for (int i = 0; i < 6; i++) {
        // The name is used whole: a "+" has no special meaning for cubes, and the faces get no
        // alpha picture.
        pictures[i] = loadPicture(name + suffixes[i], String());
        int previous = i > 0 ? pictures[i - 1]->width : 0;
        // Compares this picture's width and height with the width of the one before. A mismatch is
        // only logged, and loading goes on.
        if (i > 0 && (previous != pictures[i]->width || previous != pictures[i]->height))
            debugLog(String("RM_Texture::loadCubeTextureIntern - cubeTextureSize must be both powers of two best is 256:") + name);
    }
    // The last picture sets the edge for all six faces, up to 256: a width of 512 gives 256 and
    // 128 stays 128. The other pictures are stretched to fit.
    int edge = pictures[5]->width;
    if (edge > 256) edge = 256;

    Ref<CubeTexture> cube = renderer->createCubeTexture();
    cube->create(edge, true, defaultTextureFormat);
    for (int i = 0; i < 6; i++) {
        Ref<Image> face = cube->getImage(i);
        if (face && !face->isEmpty()) face->blitScaled(*pictures[i], 0, 0, edge, edge);
    }
    cube->finalize();

    TextureEntry* entry = entries.append();
    entry->cube = cube;
    entry->name = name;
    entry->kind = TextureEntry::cubeKind;
    return cube;
}
