#pragma once

// One frame of the loading screen while it is shown, nothing otherwise. The application
// installs the drawing (every file open takes the same step); effects and modes that do long
// work between file opens call it so that the bar keeps moving.
void loadingScreenStep();
