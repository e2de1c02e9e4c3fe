#pragma once

#include <cstdint>

#include "bases/PartSTD.h"
#include "core/Array.h"
#include "core/Ref.h"
#include "liveshow/LyricLine.h"

class Matrix;
class MeshContainer;
class Texture;

// The song's lyrics as 3D text lines that the performer steps through with MIDI keys: while the
// show key is held the previous line plays its exit animation and then the current line is
// shown and plays its own; the next key advances one line on its press, the reset key returns
// to the first line while it is held. Variant 1 holds the real lyrics with a dark halo around
// every line; variant 0 holds one test line faded in and out by an alpha test. The amount is
// stored and eased but never hides the layer.
class LyricsLayer : public PartSTD {
public:
    // Variant 0's key slots.
    static constexpr int testNextKey = 21, testResetKey = 22, testShowKey = 20;
    // Variant 1's key slots.
    static constexpr int nextKeySlot = 19, resetKeySlot = 18, showKeySlot = 17;

    explicit LyricsLayer(PartSTDFunctions* owner);
    ~LyricsLayer() override;

    // Eases on every call; while active handles the keys in every pass and draws in the
    // normal frame.
    void render(Object* caller, int passFlags) override;
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // Variant 0: the single line "lyrictest"; any other: the 27 entries of the lyrics with
    // their blank separators. Each scene plays once from time 0 with its lights on.
    void init(int variant);
    // Activates the layer whatever the value and stores it as the target amount.
    void setTarget(float value);

    // A line's scene drawn at X, then eight shifted copies behind it with the halo texture.
    void drawLine(MeshContainer& line, const Matrix& x);

    bool isActive() const { return active; }
    double getTime() const { return time; }
    float getTargetAmount() const { return targetAmount; }
    float getCurrentAmount() const { return currentAmount; }
    int getPosition() const { return position; }
    float getProgress() const { return progress; }
    float getFadeIn() const { return fadeIn; }
    bool isRestartPending() const { return restartPending; }
    int getVariant() const { return variant; }
    int getNextKey() const { return nextKey; }
    int getResetKey() const { return resetKey; }
    int getShowKey() const { return showKey; }
    int getLineCount() const { return lines.getCount(); }
    const LyricLine& getLine(int index) const { return lines[index]; }
    Texture* getHaloTexture() const { return haloTexture.get(); }

private:
    void handleKeys();
    void draw();
    // The entry's scene, or null for a blank one.
    MeshContainer* sceneOf(int index) const;

    Array<LyricLine> lines;
    double time = 0;
    bool active = false;
    float targetAmount = 0;
    float currentAmount = 0;
    int32_t position = 0;
    bool nextLatch = false;
    int32_t nextKey = nextKeySlot;
    int32_t resetKey = resetKeySlot;
    int32_t showKey = showKeySlot;
    int32_t variant = 1;
    float progress = 0;
    bool restartPending = false;
    double referenceTime = 0;
    float fadeIn = 0;
    Ref<Texture> haloTexture;
};

// The entries of variant 1 in order: the scene name (empty for a blank separator) and the exit
// kind.
struct LyricEntry {
    const char* name;
    int exitKind;
};
constexpr int lyricEntryCount = 27;
extern const LyricEntry lyricEntries[lyricEntryCount];

// The lyrics' exit of a leaving line at progress p: kind 0 grows it by 1 + 2p, kind 1 slides it
// left by 3.2p, kind 2 grows it by 1 + 5p, kind 3 slides it left by 9.6p (row vectors, applied
// before the line's own placement).
Matrix lyricExitTransform(int exitKind, float progress);
// The progress gained per second of layer time: 0.5, and 0.1 for the slow exit of kind 2 in
// the lyrics with halo (variant 1).
float lyricProgressRate(int variant, bool exiting, int exitKind);
