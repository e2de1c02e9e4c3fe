#pragma once

#include <cstdint>

#include "core/Object.h"
#include "core/String.h"
#include "core/Vector3.h"

class Tokenizer;

// One entry of the scene viewer's timing script: at its time it sets the camera or the camera
// clock, starts a colour fade of the text light, the fog or a named mesh, moves the fog's end
// distance, or ends the program. Only the fields of the entry's own kind are meaningful.
class TimeStamp : public Object {
public:
    enum Kind {
        unrecognised = -1,
        camera = 0,
        cameraTime = 1,
        cameraScaling = 2,
        textColor = 3,
        fogColor = 4,
        meshColor = 5,
        fogPlane = 6,
        end = 7,
    };

    // Reads one entry from the position on: its time, a keyword that contains "cam", "text",
    // "fog", "ambientLight" or "end" (tested in this order, as substrings), and that word's
    // values. An entry that fits none is reported and keeps the kind unrecognised; the tokens
    // it read stay consumed.
    void read(const Tokenizer& tokens, int& position);

    int32_t kind = unrecognised;
    float time = 0;
    String cameraName;
    float cameraTimeValue = 0;
    float cameraScalingValue = 0;
    Vector3 textColorValue;
    float textColorDuration = 0;
    Vector3 fogColorValue;
    float fogColorDuration = 0;
    Vector3 meshColorValue;
    float meshColorDuration = 0;
    String meshName;
    // The fog's end distance: the file's value times 0.1.
    float fogPlaneValue = 0;
    float fogPlaneDuration = 0;
};
