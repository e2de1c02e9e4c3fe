#pragma once

// The set-up dialog's resource: a borderless popup, centred, 233 by 101 dialog units, font
// Arial of 8 points, and its controls at their positions in dialog units.

enum class DialogControlKind { PushButton, StaticText, CheckBox, ListBox, ComboBox };

struct DialogControl {
    int id;  // -1 for the static texts
    DialogControlKind kind;
    const char* text;
    int x, y, width, height;
    // Created invisible and never shown; the model still keeps its flag.
    bool hidden;
};

constexpr int setupDialogWidthUnits = 233;
constexpr int setupDialogHeightUnits = 101;

// The base units of an 8-point Arial: pixels per horizontal and per vertical dialog unit.
constexpr float dialogUnitPixelsX = 1.5f;
constexpr float dialogUnitPixelsY = 1.625f;

extern const DialogControl setupDialogControls[];
extern const int setupDialogControlCount;

// The control with that id, or null.
const DialogControl* findDialogControl(int id);
