/*
 * Turns a configuration text into a list of typed entries and looks them up by name. parse takes a
 * name and then a value from the Tokenizer, picks the type from the way the value is written and
 * appends the entry, while firstIndex keeps the position of the first entry for each name. The
 * getters and setString reach an entry through searchEntry, so entries and firstIndex have to
 * change together.
 */
#include "io/IniFile.h"

#include <cmath>
#include <climits>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/dataPath.h"

IniFile demoConfig;

namespace {

// The whole name with its length, so that a name with a zero byte inside stays apart from its
// part before the zero.
std::string indexKey(const String& name) { return std::string(name.getText(), size_t(name.getLength())); }

} // namespace

void IniFile::loadIniFile(const String& name)
{
    clear();
    String path;
    if (!makeDataPath(path, name, "cfg", "main"))
        fatalError(String("IniFile::loadIniFile - file not found:") + name);
    // Both flags are shared with the rest of the file layer, so they are off for this one read and
    // then get their old values back. recordContainerFile adds nothing while recordOpenedFiles is
    // false.
    bool savedInUse = containerInUse;
    bool savedRecord = recordOpenedFiles;
    containerInUse = false;
    recordOpenedFiles = false;
    tokenizer.loadFile(path);
    containerInUse = savedInUse;
    recordOpenedFiles = savedRecord;
    parse(tokenizer);
    tokenizer.freeText();
}

void IniFile::parse(const Tokenizer& tokens)
{
    int position = 0;
    while (position < tokens.getLength()) {
        IniEntry entry;
        entry.name = tokens.nextToken(position);
        String value = tokens.readQuotedString(position);
        if (value != "-empty-") {
            entry.type = IniEntry::Text;
            entry.text = value;
        } else {
            value = tokens.nextToken(position);
            // Only entries already appended can be found, so a name defined further down is no
            // reference. With "a 5" followed by "b a", b becomes the number 5. This test comes
            // first, so an entry named "true" would win over the bool.
            int earlier = findEntry(value);
            if (earlier >= 0) {
                const IniEntry& source = entries[earlier];
                entry.type = source.type;
                entry.text = source.text;
                entry.number = source.number;
                entry.flag = source.flag;
            } else if (value == "true" || value == "false" || value == "TRUE" || value == "FALSE") {
                entry.type = IniEntry::Bool;
                entry.flag = value.getBool();
            } else {
                entry.type = IniEntry::Number;
                entry.number = value.getFloat();
            }
        }
        // The count before the append is the index the new entry will get. emplace leaves an
        // existing key alone, so a repeated name still points at its first entry.
        firstIndex.emplace(indexKey(entry.name), entries.getCount());
        *entries.append() = entry;
    }
}

int IniFile::findEntry(const String& key) const
{
    auto found = firstIndex.find(indexKey(key));
    return found == firstIndex.end() ? -1 : found->second;
}

int IniFile::searchEntry(const String& key) const
{
    int index = findEntry(key);
    if (index < 0) debugLog(String("IniFile::searchEntry - IniFile variable not found:") + key);
    return index;
}

float IniFile::getFloat(const String& key) const
{
    int i = searchEntry(key);
    if (i < 0 || entries[i].type != IniEntry::Number) return 0.0f;
    return entries[i].number;
}

int IniFile::getInt(const String& key) const
{
    float value = getFloat(key);
    if (std::isnan(value)) return 0;
    // The literal rounds to 2147483648 as a float, so this catches every value too large for an
    // int; converting one of those would be undefined.
    if (value >= 2147483647.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return int(value);
}

bool IniFile::getBool(const String& key) const
{
    int i = searchEntry(key);
    if (i < 0 || entries[i].type != IniEntry::Bool) return false;
    return entries[i].flag;
}

String IniFile::getString(const String& key) const
{
    int i = searchEntry(key);
    if (i < 0 || entries[i].type != IniEntry::Text) return String();
    return entries[i].text;
}

void IniFile::setString(const String& key, const String& value)
{
    int i = searchEntry(key);
    if (i < 0) {
        debugLog("IniFile::setString - var not found so adding new");
        firstIndex.emplace(indexKey(key), entries.getCount());
        IniEntry* entry = entries.append();
        entry->name = key;
        entry->text = value;
        entry->type = IniEntry::Text;
        return;
    }
    if (entries[i].type != IniEntry::Text) {
        fatalError(String("IniFile::setString - var is not string:") + key);
        return;
    }
    entries[i].text = value;
}

void loadDemoConfig() { demoConfig.loadIniFile("demo"); }
