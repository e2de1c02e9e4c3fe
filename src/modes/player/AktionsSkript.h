#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

class Tokenizer;

// One parameter of a script command.
class Parameter : public Object {
public:
    enum Type { None = 0, Text = 1, Number = 2, Bool = 3 };

    int type = None;
    // The token as written, with its leading "&" (strings only).
    String text = "none";
    float value = -1.0f;
    bool flag = false;
};

using ParameterList = Array<Parameter>;

// One command of the action script: a time span, a word and its parameters. Copies of a
// command (the time line keeps some) share its parameter list.
class Aktion : public Object {
public:
    int getParameterCount() const { return parameters ? parameters->getCount() : 0; }

    String word = "none";
    Ref<ParameterList> parameters;
    float start = 0.0f;
    float duration = 0.0f;
    // Written with "=" in place of the two numbers: start and duration are then -2.0.
    bool equalsForm = false;
};

// The show's action script "remix" in the misc folder: extension "ger" when the lyrics are
// German, else "eng"; both files must exist. Read into commands in file order (never sorted);
// executes nothing.
class AktionsSkript : public Object {
public:
    // (Re)reads the script of the language chosen in the set-up dialog.
    void read();
    // Reads one command from the position on.
    void readNextCommand(const Tokenizer& tokens, int& position);
    void clear() { commands.clear(); }

    int getCount() const { return commands.getCount(); }
    const Aktion& getAktion(int index) const { return commands[index]; }
    const Aktion& operator[](int index) const { return commands[index]; }

    // A copy of the parameter; an index outside the list is a fatal report and gives the
    // default parameter (type none, value -1.0, text "none").
    static Parameter getParameter(Aktion command, int index);
    // The value of a number parameter (fatal report for another type, which gives its value).
    static float getParameterFloat(Aktion command, int index);
    // The text of a string parameter without its leading "&" (for another type, a fatal report
    // and the text without its first character).
    static String getParameterString(Aktion command, int index);
    // An integer parameter (index, slot, number): the value plus 0.5, truncated toward zero.
    static int getParameterInt(Aktion command, int index);
    // That conversion, saturated to the int range; NaN gives 0.
    static int toInt(float value);

private:
    Array<Aktion> commands;
};
