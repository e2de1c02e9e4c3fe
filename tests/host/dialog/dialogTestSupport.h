#pragma once

#include "host/dialog/DialogFrontEnd.h"

// The controls as the set-up dialog fills them: both boxes checked, three resolutions with the
// second chosen, no antialiasing, one adapter, and no sound chosen of two drivers.
inline void fill(DialogFrontEnd& dialog)
{
    dialog.setChecked(DialogControlId::fullScreen, true);
    dialog.setChecked(DialogControlId::germanLyrics, true);
    dialog.setItems(DialogControlId::resolutions, {"640x480", "800x600", "1024x768"});
    dialog.setSelection(DialogControlId::resolutions, 1);
    dialog.setItems(DialogControlId::antialiasing, {"no", "2", "4"});
    dialog.setSelection(DialogControlId::antialiasing, 0);
    dialog.setItems(DialogControlId::adapters, {"Display 0 :offscreen"});
    dialog.setSelection(DialogControlId::adapters, 0);
    dialog.setItems(DialogControlId::soundDrivers, {"NoSound", "pulse"});
    dialog.setSelection(DialogControlId::soundDrivers, 0);
}
