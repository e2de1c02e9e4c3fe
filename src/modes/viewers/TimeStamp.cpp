/*
 * Parses one script entry by consuming tokens in order: a time, a keyword, then values whose
 * number depends on that keyword. Entries have no closing token, so each branch must consume
 * exactly its own values or the next entry starts at the wrong token. The kind stays unrecognised
 * until a branch matches, and that decides the report at the end.
 */
#include "modes/viewers/TimeStamp.h"

#include "core/diagnostics.h"
#include "io/Tokenizer.h"

namespace {

float number(const Tokenizer& tokens, int& position) { return tokens.nextToken(position).getFloat(); }

Vector3 colour(const Tokenizer& tokens, int& position)
{
    // Separate statements fix the reading order; as constructor arguments the three calls could
    // run in any order.
    float r = number(tokens, position);
    float g = number(tokens, position);
    float b = number(tokens, position);
    return Vector3(r, g, b);
}

// "time" and a number, or 0 with the position left where it was, so that the token read ahead
// begins the next entry.
float optionalDuration(const Tokenizer& tokens, int& position)
{
    int kept = position;
    if (tokens.nextToken(position) == "time") return number(tokens, position);
    position = kept;
    return 0;
}

} // namespace

void TimeStamp::read(const Tokenizer& tokens, int& position)
{
    String timeToken = tokens.nextToken(position);
    time = timeToken.getFloat();
    String keyword = tokens.nextToken(position);
    kind = unrecognised;
    // The first match wins: a keyword holding both "text" and "end" is read as text.
    if (keyword.find("cam") >= 0) {
        String word = tokens.nextToken(position);
        if (word == "=") {
            kind = camera;
            cameraName = tokens.nextToken(position);
        } else if (word == "time") {
            kind = cameraTime;
            cameraTimeValue = number(tokens, position);
        } else if (word == "scaling") {
            kind = cameraScaling;
            cameraScalingValue = number(tokens, position);
        }
    } else if (keyword.find("text") >= 0) {
        if (tokens.nextToken(position) == "color") {
            kind = textColor;
            textColorValue = colour(tokens, position);
            textColorDuration = optionalDuration(tokens, position);
        }
    } else if (keyword.find("fog") >= 0) {
        String word = tokens.nextToken(position);
        if (word == "color") {
            kind = fogColor;
            fogColorValue = colour(tokens, position);
            fogColorDuration = optionalDuration(tokens, position);
        } else if (word == "plane") {
            kind = fogPlane;
            // A file value of 250 gives an end distance of 25.
            fogPlaneValue = number(tokens, position) * 0.1f;
            fogPlaneDuration = optionalDuration(tokens, position);
        }
    } else if (keyword.find("ambientLight") >= 0) {
        kind = meshColor;
        meshColorValue = colour(tokens, position);
        meshColorDuration = optionalDuration(tokens, position);
        // The name follows the optional duration: in "5 ambientLight 1 0 0 time 2 lamp" the fade
        // lasts 2, and without "time 2" the token put back is "lamp".
        meshName = tokens.nextToken(position);
    } else if (keyword.find("end") >= 0) {
        kind = end;
    }
    if (kind == unrecognised) fatalError(String("TimeStamp::read - unknow scriptFileCommand") + timeToken);
}
