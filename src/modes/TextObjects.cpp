#include "modes/TextObjects.h"

#include "core/diagnostics.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"
#include "modes/TextObject.h"

TextObjects::TextObjects() = default;
TextObjects::~TextObjects() = default;

void TextObjects::read(const String& name)
{
    String path;
    if (!makeDataPath(path, name, "txt", "misc")) {
        fatalError(String("TextObjects::read - file not found:") + name);
        return;
    }
    recordContainerFile(path);
    Tokenizer tokens;
    tokens.loadFile(path);
    readTokens(tokens);
}

void TextObjects::readTokens(const Tokenizer& tokens)
{
    int position = 0;
    // Reading stops where only blanks and comments are left, before the first record as well
    // as after the last.
    while (true) {
        int kept = position;
        tokens.nextToken(position);
        if (position >= tokens.getLength()) break;
        position = kept;
        Ref<TextObject> group(new TextObject());
        group->read(tokens, position);
        groups.append(1);
        groups[groups.getCount() - 1] = group;
    }
}
