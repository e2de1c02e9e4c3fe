/*
 * Holds the dialog's controls in one constant table, which the front end walks in order to place
 * its widgets and findDialogControl searches by id.
 */
#include "host/dialog/setupDialogResource.h"

#include "host/dialog/DialogFrontEnd.h"

using K = DialogControlKind;
namespace Id = DialogControlId;

// Each row gives x, y, width and height in dialog units: the start button at 158, 63 lands at
// pixel 237, 102.375.
const DialogControl setupDialogControls[] = {
    {Id::start, K::PushButton, "start", 158, 63, 66, 14, false},
    {Id::exit, K::PushButton, "exit", 158, 79, 66, 14, false},
    {-1, K::StaticText, ">> Quarnolte / Tiriven >>", 6, 1, 218, 8, false},
    {Id::fullScreen, K::CheckBox, "FullScreen", 6, 13, 64, 8, false},
    {Id::softwareVertex, K::CheckBox, "SoftwareVertexProcessing", 213, 9, 11, 10, true},
    {Id::createMidi, K::CheckBox, "CreateDemoUsingMidi", 211, 8, 13, 10, true},
    {Id::bit16Target, K::CheckBox, "16BitTarget", 6, 21, 53, 8, false},
    {Id::glow, K::CheckBox, "Glow", 184, 8, 11, 10, true},
    {Id::stencil, K::CheckBox, "Stencil", 205, 8, 11, 10, true},
    {Id::bit16Textures, K::CheckBox, "16BitTextures", 6, 29, 61, 8, false},
    {Id::germanLyrics, K::CheckBox, "Lyrics in German", 6, 39, 66, 10, false},
    {-1, K::StaticText, "Resolution", 6, 49, 34, 8, false},
    {Id::resolutions, K::ListBox, "", 6, 59, 91, 34, false},
    {-1, K::StaticText, "Antialiasing", 113, 49, 38, 8, false},
    {Id::antialiasing, K::ListBox, "", 118, 58, 28, 35, false},
    {Id::adapters, K::ComboBox, "", 84, 17, 140, 30, false},
    {Id::soundDrivers, K::ComboBox, "", 84, 32, 140, 30, false},
};

// Taken from the table, so a new row is counted without another edit.
const int setupDialogControlCount = sizeof(setupDialogControls) / sizeof(setupDialogControls[0]);

const DialogControl* findDialogControl(int id)
{
    // The static texts share id -1, so without this check a search for -1 would return the first
    // of them.
    if (id < 0) return nullptr;
    for (int i = 0; i < setupDialogControlCount; ++i) {
        if (setupDialogControls[i].id == id) return &setupDialogControls[i];
    }
    return nullptr;
}
