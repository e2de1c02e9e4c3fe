/*
 * Parses the action script of the chosen language into a list of commands and gives typed access
 * to their parameters. read walks the file with readNextCommand, which builds one command per call
 * and lets the spelling of each token decide its type. The getters report a wrong index or type
 * through fatalError and still have a value to return if that call comes back.
 */
#include "modes/player/AktionsSkript.h"

#include <climits>
#include <cmath>

#include "bases/appGlobals.h"
#include "core/diagnostics.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"

namespace {

Parameter typedParameter(const String& token)
{
    Parameter p;
    if (token == "true" || token == "TRUE" || token == "True") {
        p.type = Parameter::Bool;
        p.flag = true;
    } else if (token == "false" || token == "FALSE" || token == "False") {
        p.type = Parameter::Bool;
        p.flag = false;
    } else if (token.getLength() > 0 && token[0] == '&') {
        p.type = Parameter::Text;
        p.text = token;
    } else {
        // Whatever matches no earlier case becomes a number, including other spellings such as
        // "tRue".
        p.type = Parameter::Number;
        p.value = token.getFloat();
    }
    return p;
}

} // namespace

void AktionsSkript::read()
{
    String path;
    // Both language files are looked up and recorded, although only one is parsed below.
    if (makeDataPath(path, "remix", "ger", "misc")) recordContainerFile(path);
    else fatalError(String("germanDemoFileNotFound:") + path);
    if (makeDataPath(path, "remix", "eng", "misc")) recordContainerFile(path);
    else fatalError(String("englishDemoFileNotFound:") + path);

    // Emptied before the lookup, so a missing file leaves no commands from an earlier read.
    commands.clear();
    if (!makeDataPath(path, "remix", lyricsInGerman ? "ger" : "eng", "misc")) {
        fatalError(String("TimingScriptFile::read - file not found:") + path);
        return;
    }
    Tokenizer tokens;
    tokens.loadFile(path);
    if (tokens.getLength() == 0) debugLog(String("AktionsSkript::read - empty file, no commands:") + path);
    int position = 0;
    while (position < tokens.getLength()) readNextCommand(tokens, position);
}

void AktionsSkript::readNextCommand(const Tokenizer& tokens, int& position)
{
    Aktion command;
    // Each command needs a list of its own, because copies share it by reference.
    command.parameters = new ParameterList;
    String token = tokens.nextToken(position);
    if (token == "=") {
        // The "=" stands for both numbers, so no second token is read here and the next one is
        // already the word.
        command.start = -2.0f;
        command.duration = -2.0f;
        command.equalsForm = true;
    } else {
        command.start = token.getFloat();
        command.duration = tokens.nextToken(position).getFloat();
    }
    command.word = tokens.nextToken(position);
    // Any other token is consumed and logged, and parsing goes on with the parameters.
    if (tokens.nextToken(position) != "(") {
        debugLog("AktionsSkript::readNextCommand - error");
        debugLog("AktionsSkript::debugOutSkript - processing");
    }
    while (true) {
        token = tokens.nextToken(position);
        // The position test ends a list that is never closed.
        if (token == ")" || position >= tokens.getLength()) break;
        // Commas are just skipped, so "(1,,2)" gives two parameters, not three.
        if (token == ",") continue;
        *command.parameters->append() = typedParameter(token);
    }
    *commands.append() = command;
}

Parameter AktionsSkript::getParameter(Aktion command, int index)
{
    // The count is 0 for a command without a list, so this test also guards the dereference below.
    if (index < 0 || index >= command.getParameterCount()) {
        fatalError("AktionsSkript::getParameter - parameter not defined");
        return Parameter();
    }
    return (*command.parameters)[index];
}

float AktionsSkript::getParameterFloat(Aktion command, int index)
{
    Parameter p = getParameter(command, index);
    if (p.type != Parameter::Number) fatalError("AktionsSkript::getParameterFloat - float expected");
    // For another type this is the default -1.0, as typedParameter fills only the field of the
    // type it found.
    return p.value;
}

String AktionsSkript::getParameterString(Aktion command, int index)
{
    Parameter p = getParameter(command, index);
    if (p.type != Parameter::Text) fatalError("AktionsSkript::getParameterString - String expected");
    // Without this test an empty text would ask for a length of -1.
    if (p.text.getLength() == 0) return String();
    return String(p.text.getText() + 1, p.text.getLength() - 1);
}

int AktionsSkript::getParameterInt(Aktion command, int index) { return toInt(getParameterFloat(command, index)); }

int AktionsSkript::toInt(float value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // Adding in double keeps the half exact for large values. 2.5 becomes 3.0 and gives 3, while
    // -1.7 becomes -1.2 and gives -1.
    double shifted = double(value) + 0.5;
    if (shifted >= 2147483647.0) return INT_MAX;
    if (shifted <= -2147483648.0) return INT_MIN;
    return int(shifted);
}
