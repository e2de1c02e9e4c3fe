#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/dialog/DialogFrontEnd.h"

struct SDL_Window;

// The set-up dialog drawn with Dear ImGui on its own borderless SDL window with an OpenGL 2.1
// context, the resource's controls placed at their dialog-unit positions.
//
// Headless (the offscreen or dummy video driver) nobody can click: the first poll reports
// nothing, so that a fastStart read after it presses start, and every later poll reports the
// start button, so that a run without fastStart starts with the preselected entries as with
// fastStart instead of waiting for ever. Under the offscreen driver the dialog is still drawn,
// so its picture can be read back.
class ImGuiDialogFrontEnd : public DialogFrontEnd {
public:
    ImGuiDialogFrontEnd() = default;
    ~ImGuiDialogFrontEnd() override;

    bool open(const char* title) override;
    void setChecked(int controlId, bool on) override;
    void setItems(int controlId, const std::vector<std::string>& texts) override;
    void setSelection(int controlId, int index) override;
    void poll(std::vector<DialogEvent>& events) override;
    void close() override;

    bool isHeadless() const { return headless; }
    // The window's size in pixels (0 by 0 without a window).
    void windowSize(int& width, int& height) const;

    // Test seam: while on, every drawn frame is read back as RGBA bytes, top row first.
    void setFrameCapture(bool on) { capture = on; }
    const std::vector<uint8_t>& capturedFrame() const { return frame; }
    int capturedWidth() const { return frameWidth; }
    int capturedHeight() const { return frameHeight; }

private:
    struct ListState {
        std::vector<std::string> items;
        int selection = -1;
        bool scrollToSelection = false;
    };

    bool createWindow(const char* title);
    void drawFrame(std::vector<DialogEvent>& events);
    void drawControls(std::vector<DialogEvent>& events);
    void releaseWindow();

    bool isOpen = false;
    bool videoStarted = false;
    bool headless = false;
    bool noDisplayLogged = false;
    int headlessPolls = 0;
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    bool imguiStarted = false;
    uint64_t nextFrameDue = 0;
    std::map<int, bool> checked;
    std::map<int, ListState> lists;

    bool capture = false;
    std::vector<uint8_t> frame;
    int frameWidth = 0, frameHeight = 0;
};
