#pragma once

class PartSTDFunctions;

// What the MIDI keys and controllers of the live show ask of each of its render calls: which
// of the twelve scene parts is shown, the amount of every overlay layer, the end screen, the
// black start screen and the greetings. The latches live here, one set per live show, so that
// a second live show starts from a clean state.
class LiveRules {
public:
    static constexpr int partCount = 12;
    // Key slots 0 to 11 in the order they are tested; the slot at position i chooses part i
    // (PartSTD1 is part 0). A later held slot wins over an earlier one.
    static constexpr int partSlots[partCount] = {0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10};
    // Part 3 (PartSTD4) arms the end screen when drawn; releasing its slot shows it.
    static constexpr int endScreenPart = 3;
    static constexpr int endScreenSlot = 5;
    static constexpr int greetingsSlot = 23;
    static constexpr int faderController = 13;
    // The layers in member order, which is also the order of updating and of drawing (the
    // greetings layer draws last).
    enum Layer {
        fotoLayer,
        effectLayer,
        textureLayer,
        fadeGlowLayer,
        alphaMapLayer,
        gridMeshLayer,
        lyricsLayer0,
        lyricsLayer1,
        greetingsLayer,
        logoLayer,
        endScreenLayer,
        layerCount
    };

    // Part 0 shown, no latch set; waitForFader as given.
    void reset(bool waitForFader);

    // The part the held slots choose, or current when no part slot is held.
    static int choosePart(PartSTDFunctions& input, int current);
    // Selection, end screen and fader latch for one render call (any pass).
    void apply(PartSTDFunctions& input);
    // The amount a layer gets in this call; the greetings layer has none (0).
    float amount(Layer layer, PartSTDFunctions& input) const;
    // The selected part has just drawn.
    void partDrawn();

    // The black start screen of waitForFader: shown until controller 13 is first raised.
    bool showsBlackStart() const { return waitForFader && !faderTouched; }
    // In the normal frame an active pixel-fade layer takes the part's place: it draws the
    // scene itself through a re-render.
    static bool fadeReplacesPart(bool fadeGlowActive, int passFlags);
    // The greetings draw in the normal frame while their slot is held.
    static bool showsGreetings(PartSTDFunctions& input, int passFlags);

    int getCurrentPart() const { return currentPart; }
    bool getWaitForFader() const { return waitForFader; }
    bool isEndScreenArmed() const { return endScreenArmed; }
    bool isEndScreenShown() const { return endScreenShown; }
    bool isFaderTouched() const { return faderTouched; }

private:
    int currentPart = 0;
    bool waitForFader = false;
    bool endScreenArmed = false;
    bool endScreenShown = false;
    bool faderTouched = false;
};
