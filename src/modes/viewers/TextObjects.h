#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

class TextObject;
class Tokenizer;

// The scene viewer's text groups, in file order.
class TextObjects : public Object {
public:
    TextObjects();
    ~TextObjects() override;

    // Reads name + ".txt" from the misc folder and appends its groups. A missing file is
    // reported ("TextObjects::read - file not found:" and the name) and adds nothing.
    void read(const String& name);
    // Appends the groups of a whole text; blanks and comments after the last group end it.
    void readTokens(const Tokenizer& tokens);

    int getCount() const { return groups.getCount(); }
    TextObject* get(int index) const { return groups[index].get(); }

    Array<Ref<TextObject>> groups;
};
