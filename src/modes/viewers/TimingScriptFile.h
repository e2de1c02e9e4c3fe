#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

class TimeStamp;
class Tokenizer;

// The scene viewer's timing script: its entries in file order (nothing sorts them) and the
// cursor of the next entry to apply, which the viewer resets and advances.
class TimingScriptFile : public Object {
public:
    TimingScriptFile();
    ~TimingScriptFile() override;

    // Reads name + ".txt" from the misc folder and appends its entries; the cursor stays. A
    // missing file is reported ("TimingScriptFile::read - file not found:" and the name) and
    // adds nothing.
    void read(const String& name);
    // Appends the entries of a whole text; blanks and comments after the last entry end it.
    void readTokens(const Tokenizer& tokens);

    int getCount() const { return entries.getCount(); }
    TimeStamp* get(int index) const { return entries[index].get(); }

    Array<Ref<TimeStamp>> entries;
    int32_t cursor = 0;
};
