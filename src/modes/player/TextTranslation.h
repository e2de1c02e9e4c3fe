#pragma once

#include "core/Object.h"
#include "core/String.h"

// A picture name the script's load-time word deutsch replaces: loadImages loads the
// replacement wherever it names imageName.
class TextTranslation : public Object {
public:
    String replacement;
    String imageName;
};
