#pragma once

// The configuration of a test written as text. Header-only: only test folders that link io
// include it.

#include <string>

#include "io/IniFile.h"
#include "io/Tokenizer.h"

// Replaces the configuration (demoConfig) by the pairs of a configuration text.
inline void configure(const std::string& text)
{
    Tokenizer tokens;
    tokens.setText(text.data(), int(text.size()));
    demoConfig.clear();
    demoConfig.parse(tokens);
}
