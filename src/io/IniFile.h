#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"
#include "io/Tokenizer.h"

// One name and value pair of the configuration file.
class IniEntry : public Object {
public:
    enum Type { Number = 1, Text = 2, Bool = 3 };

    String name;
    String text;
    float number = 0.0f;
    bool flag = false;
    int32_t type = 0;
};

// The configuration file: pairs of a name and a value. A value in double quotes is a string;
// true, false, TRUE and FALSE are bools; the name of an earlier entry copies that entry; any
// other value is a number. Names are compared exactly; when a name is written twice the first
// entry wins. A missing key is never an error: the getters give 0, false or the empty text and
// log one line.
class IniFile : public Object {
public:
    // Reads name + ".cfg" from the program folder, always from disk and never recorded into a
    // container. The entries read before are replaced.
    void loadIniFile(const String& name);
    // Index of the first entry with the name, or -1 after a debug line.
    int searchEntry(const String& key) const;
    float getFloat(const String& key) const;
    // getFloat truncated toward zero, saturated to the int range (NaN gives 0).
    int getInt(const String& key) const;
    bool getBool(const String& key) const;
    String getString(const String& key) const;
    // Sets a string entry, or adds one when the key is missing; an entry of another type is a
    // fatal report and stays as it was.
    void setString(const String& key, const String& value);

    // Splits a configuration text held in memory into entries, appending them.
    void parse(const Tokenizer& tokens);
    void clear()
    {
        entries.clear();
        firstIndex.clear();
    }
    int getCount() const { return entries.getCount(); }
    const IniEntry& getEntry(int index) const { return entries[index]; }

private:
    // The first entry with the name, without the debug line.
    int findEntry(const String& key) const;

    Tokenizer tokenizer;
    Array<IniEntry> entries;
    // The first entry of each name.
    std::unordered_map<std::string, int> firstIndex;
};

// The program's settings, read once at start-up.
extern IniFile demoConfig;

// Reads "demo.cfg" into demoConfig; a missing file is fatal.
void loadDemoConfig();
