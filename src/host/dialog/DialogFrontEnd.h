#pragma once

#include <memory>
#include <string>
#include <vector>

// The set-up dialog's front end: it shows the controls of the dialog resource, holds what they
// display and reports what the user did. The dialog's model (its lists, flags, selection rules
// and loop) lives with the entry point and talks to the dialog only through this interface, so
// it is tested without any window.

// The control ids of the dialog resource.
namespace DialogControlId {
constexpr int start = 1;
constexpr int exit = 2;
constexpr int fullScreen = 1000;
constexpr int softwareVertex = 1002;
constexpr int createMidi = 1003;
constexpr int resolutions = 1004;
constexpr int bit16Target = 1005;
constexpr int glow = 1008;
constexpr int stencil = 1009;
constexpr int bit16Textures = 1011;
constexpr int adapters = 1012;
constexpr int soundDrivers = 1013;
constexpr int germanLyrics = 1016;
constexpr int antialiasing = 1017;
} // namespace DialogControlId

// One thing the dialog procedure handles.
struct DialogEvent {
    enum class Kind {
        // A button pressed (start, exit), a check box toggled, or the selection of a list or
        // combo box changed; id names the control.
        Command,
        // Escape pressed while the dialog has the keyboard.
        Escape,
        // The dialog window was closed or the process-wide quit was posted.
        Quit,
    };
    Kind kind = Kind::Command;
    int id = 0;
    // For a list or combo box: its selection now (-1 for none).
    int selection = -1;
};

class DialogFrontEnd {
public:
    virtual ~DialogFrontEnd() = default;

    // Shows the dialog with its window title; false when no dialog can be made at all.
    virtual bool open(const char* title) = 0;
    // The mark of a check box, as the dialog shows it; it does not report a Command.
    virtual void setChecked(int controlId, bool on) = 0;
    // The entries of a list or combo box, in order; the selection becomes -1.
    virtual void setItems(int controlId, const std::vector<std::string>& texts) = 0;
    // The selection of a list or combo box; an index outside the entries selects nothing.
    virtual void setSelection(int controlId, int index) = 0;
    // Everything handled since the last call, in order (events is emptied first). Never waits
    // longer than until the next frame is due.
    virtual void poll(std::vector<DialogEvent>& events) = 0;
    virtual void close() = 0;
};

// The front end drawn with Dear ImGui on its own SDL window with an OpenGL 2.1 context.
std::unique_ptr<DialogFrontEnd> createDialogFrontEnd();
