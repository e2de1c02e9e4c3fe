/*
 * Keeps what the controls show in two maps, draws them with Dear ImGui and turns clicks and keys
 * into events. The setters write only to those maps, so they work before open and their values
 * outlast close. Open starts SDL video and then tries for a window; poll handles SDL input first
 * and draws a frame when one is due, and the widgets append their commands to poll's list while
 * they are being drawn. Without a display, poll answers from a count of its calls. The destructor
 * and open both run close, which takes everything down in reverse order.
 */
#include "host/dialog/ImGuiDialogFrontEnd.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/diagnostics.h"
#include "host/dialog/setupDialogResource.h"

namespace {

// One entry of a list or combo box; the selected one in white on the highlight. True when the
// user picked another entry than the selected one.
bool listEntry(const std::string& text, bool selected)
{
    if (selected) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    bool picked = ImGui::Selectable(text.c_str(), selected);
    if (selected) ImGui::PopStyleColor();
    // Selectable also returns true for a click on the row already selected; that is dropped here,
    // so choosing the same entry again sends no Command.
    return picked && !selected;
}

// At most this many frames a second; between frames poll waits for input.
constexpr uint64_t frameIntervalMs = 1000 / 60;

// Fractions are kept: a control 63 units down lies at 63 * 1.625 = 102.375 pixels.
float unitsX(int units) { return units * dialogUnitPixelsX; }
float unitsY(int units) { return units * dialogUnitPixelsY; }

// The colours of a classic Windows dialog: grey face, white list fields, black text.
void applyDialogStyle()
{
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(0, 0);
    style.WindowRounding = 0;
    style.WindowBorderSize = 1;
    style.FrameRounding = 0;
    style.FrameBorderSize = 1;
    // Without vertical padding a check box is as high as its text line, which fits the resource's
    // rows 8 units (13 pixels) apart.
    style.FramePadding = ImVec2(3, 0);
    // List rows of one text line each, as the system's list boxes have.
    style.ItemSpacing = ImVec2(4, 0);
    style.ItemInnerSpacing = ImVec2(4, 0);
    style.ScrollbarSize = 12;
    style.ScrollbarRounding = 0;
    style.GrabRounding = 0;
    style.PopupRounding = 0;
    style.PopupBorderSize = 1;
    style.SelectableTextAlign = ImVec2(0, 0);
    auto rgb = [](int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); };
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = rgb(0, 0, 0);
    c[ImGuiCol_WindowBg] = rgb(240, 240, 240);
    c[ImGuiCol_PopupBg] = rgb(255, 255, 255);
    c[ImGuiCol_Border] = rgb(100, 100, 100);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = rgb(255, 255, 255);
    c[ImGuiCol_FrameBgHovered] = rgb(255, 255, 255);
    c[ImGuiCol_FrameBgActive] = rgb(255, 255, 255);
    c[ImGuiCol_CheckMark] = rgb(0, 0, 0);
    c[ImGuiCol_Button] = rgb(225, 225, 225);
    c[ImGuiCol_ButtonHovered] = rgb(229, 241, 251);
    c[ImGuiCol_ButtonActive] = rgb(204, 228, 247);
    c[ImGuiCol_Header] = rgb(0, 120, 215);
    c[ImGuiCol_HeaderHovered] = rgb(204, 232, 255);
    c[ImGuiCol_HeaderActive] = rgb(0, 120, 215);
    c[ImGuiCol_ScrollbarBg] = rgb(240, 240, 240);
    c[ImGuiCol_ScrollbarGrab] = rgb(205, 205, 205);
    c[ImGuiCol_ScrollbarGrabHovered] = rgb(166, 166, 166);
    c[ImGuiCol_ScrollbarGrabActive] = rgb(96, 96, 96);
}

// A null name, which SDL gives when no video driver is running, counts as not headless.
bool headlessDriver(const char* driver)
{
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

} // namespace

std::unique_ptr<DialogFrontEnd> createDialogFrontEnd() { return std::make_unique<ImGuiDialogFrontEnd>(); }

ImGuiDialogFrontEnd::~ImGuiDialogFrontEnd() { close(); }

bool ImGuiDialogFrontEnd::open(const char* title)
{
    // A second open starts afresh; otherwise the old window would leak and video would be started
    // twice but stopped once.
    close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        debugLog((std::string("DialogFrontEnd::open - no video: ") + SDL_GetError()).c_str());
        return false;
    }
    // Set as soon as video is up, so that close also balances the start when open fails further
    // down.
    videoStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    headless = headlessDriver(driver);
    headlessPolls = 0;
    noDisplayLogged = false;
    // The dummy driver has no OpenGL; the offscreen one draws, and a dialog that cannot be drawn
    // there still answers as a headless one.
    bool drawn = !(driver && std::strcmp(driver, "dummy") == 0) && createWindow(title);
    // With a real display, a dialog that cannot be drawn is a failure. A headless one goes on with
    // a null window, which poll and windowSize check for.
    if (!drawn && !headless) {
        close();
        return false;
    }
    isOpen = true;
    // Zero is never later than the clock, so the first poll draws without waiting.
    nextFrameDue = 0;
    return true;
}

// True only once the window, the context and ImGui are all in place. On failure none of the three
// remains, but video stays up for open to keep or stop.
bool ImGuiDialogFrontEnd::createWindow(const char* title)
{
    // SDL reads these attributes when it creates the window and context, so they must be set
    // first; the reset drops whatever was set before.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window needs whole pixels: 233 * 1.5 = 349.5 becomes 350, and 101 * 1.625 = 164.125
    // becomes 164.
    int width = static_cast<int>(std::lround(unitsX(setupDialogWidthUnits)));
    int height = static_cast<int>(std::lround(unitsY(setupDialogHeightUnits)));
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!window) {
        debugLog((std::string("DialogFrontEnd::open - no window: ") + SDL_GetError()).c_str());
        return false;
    }
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
        debugLog((std::string("DialogFrontEnd::open - no OpenGL context: ") + SDL_GetError()).c_str());
        releaseWindow();
        return false;
    }
    SDL_GL_MakeCurrent(window, glContext);
    // The swap does not wait for the display's refresh; nextFrameDue alone paces the drawing.
    SDL_GL_SetSwapInterval(0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // No settings or log files next to the program, and no keyboard navigation: Tab and Enter
    // do nothing in this dialog.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
    applyDialogStyle();
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL2_Init();
    // Set after both backends are up, because releaseWindow shuts down both on the strength of
    // this one flag.
    imguiStarted = true;
    return true;
}

void ImGuiDialogFrontEnd::releaseWindow()
{
    if (imguiStarted) {
        // The OpenGL backend deletes its texture on shutdown, which needs this context current.
        // The ImGui context goes last, as both backends keep their data in it.
        if (glContext) SDL_GL_MakeCurrent(window, glContext);
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imguiStarted = false;
    }
    if (glContext) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    // The program's own window sets the attributes it needs; leave none of ours behind.
    SDL_GL_ResetAttributes();
}

void ImGuiDialogFrontEnd::close()
{
    releaseWindow();
    if (videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted = false;
    }
    // From here on poll reports Quit until open succeeds again.
    isOpen = false;
    headless = false;
}

void ImGuiDialogFrontEnd::windowSize(int& width, int& height) const
{
    width = height = 0;
    if (window) SDL_GetWindowSize(window, &width, &height);
}

void ImGuiDialogFrontEnd::setChecked(int controlId, bool on) { checked[controlId] = on; }

void ImGuiDialogFrontEnd::setItems(int controlId, const std::vector<std::string>& texts)
{
    ListState& list = lists[controlId];
    list.items = texts;
    // An old index could lie past the new entries, and the combo box indexes items with it
    // unchecked. Set the items before the selection.
    list.selection = -1;
}

void ImGuiDialogFrontEnd::setSelection(int controlId, int index)
{
    ListState& list = lists[controlId];
    // With three entries, 2 is kept while 3 and -1 both become -1.
    list.selection = index >= 0 && index < static_cast<int>(list.items.size()) ? index : -1;
    list.scrollToSelection = true;
}

void ImGuiDialogFrontEnd::poll(std::vector<DialogEvent>& events)
{
    events.clear();
    DialogEvent quit;
    quit.kind = DialogEvent::Kind::Quit;
    // A closed dialog answers Quit so that a loop waiting on it ends. This comes before the
    // headless branch, so a posted quit wins over the automatic start.
    if (!isOpen || quitPosted()) {
        events.push_back(quit);
        return;
    }
    if (headless) {
        if (++headlessPolls == 1) {
            std::vector<DialogEvent> unused;
            // The frame is drawn for its picture only; its commands go to a throwaway list, so
            // this poll stays empty.
            if (window) drawFrame(unused);
            return;
        }
        if (!noDisplayLogged) debugLog("DialogFrontEnd::poll - no display, starting as with fastStart");
        noDisplayLogged = true;
        DialogEvent start;
        start.id = DialogControlId::start;
        events.push_back(start);
        return;
    }

    uint64_t now = SDL_GetTicks64();
    if (now < nextFrameDue && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        // The null pointer leaves the event in the queue for the loop below. With a frame due at
        // 1016 and the clock at 1010, this waits 6 ms at most.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(nextFrameDue - now));
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        // A process-wide quit is posted on as well as reported, while closing just this window is
        // only reported.
        if (event.type == SDL_QUIT) postQuit();
        bool closed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                      event.window.windowID == SDL_GetWindowID(window);
        if (event.type == SDL_QUIT || closed) {
            events.push_back(quit);
            // Returning here, as for Escape, leaves later events queued for the next poll.
            return;
        }
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            DialogEvent escape;
            escape.kind = DialogEvent::Kind::Escape;
            events.push_back(escape);
            return;
        }
    }
    // A quit may have been posted during the wait or while events were handled.
    if (quitPosted()) {
        events.push_back(quit);
        return;
    }
    now = SDL_GetTicks64();
    // Input can end the wait early; then nothing is drawn, and ImGui holds the input until a later
    // poll draws.
    if (now >= nextFrameDue) {
        // 1000 / 60 is 16 in whole numbers, so a frame at 5000 makes the next due at 5016.
        // Counting from now avoids a burst of frames after a delay.
        nextFrameDue = now + frameIntervalMs;
        drawFrame(events);
    }
}

void ImGuiDialogFrontEnd::drawFrame(std::vector<DialogEvent>& events)
{
    SDL_GL_MakeCurrent(window, glContext);
    ImGui_ImplOpenGL2_NewFrame();
    // The SDL backend supplies the display size and mouse state that ImGui::NewFrame reads, so it
    // must run before it.
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##setup", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    drawControls(events);
    ImGui::End();

    ImGui::Render();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(240 / 255.0f, 240 / 255.0f, 240 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    // Read before the swap, after which the back buffer's contents are undefined.
    if (capture && width > 0 && height > 0) {
        std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        frame.resize(rows.size());
        size_t pitch = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            // OpenGL returns the bottom row first, so rows are copied in reverse: at height 164,
            // output row 0 comes from row 163.
            std::memcpy(&frame[y * pitch], &rows[(height - 1 - y) * pitch], pitch);
        }
        frameWidth = width;
        frameHeight = height;
    }
    SDL_GL_SwapWindow(window);
}

void ImGuiDialogFrontEnd::drawControls(std::vector<DialogEvent>& events)
{
    auto command = [&](int id, int selection) {
        DialogEvent e;
        e.kind = DialogEvent::Kind::Command;
        e.id = id;
        e.selection = selection;
        events.push_back(e);
    };
    for (int i = 0; i < setupDialogControlCount; ++i) {
        const DialogControl& control = setupDialogControls[i];
        if (control.hidden) continue;
        // ImGui tells widgets apart by label and id, and the list boxes share one label. The table
        // index is used because the static texts all have id -1.
        ImGui::PushID(i);
        ImVec2 at(unitsX(control.x), unitsY(control.y));
        ImVec2 size(unitsX(control.width), unitsY(control.height));
        ImGui::SetCursorPos(at);
        switch (control.kind) {
        case DialogControlKind::PushButton:
            if (ImGui::Button(control.text, size)) command(control.id, -1);
            break;
        case DialogControlKind::StaticText:
            ImGui::TextUnformatted(control.text);
            break;
        case DialogControlKind::CheckBox: {
            // A box never set starts unchecked. ImGui flips the stored value itself, so the mark
            // has already changed when the Command is reported, and the event does not carry the
            // new state.
            bool& on = checked[control.id];
            if (ImGui::Checkbox(control.text, &on)) command(control.id, -1);
            break;
        }
        case DialogControlKind::ListBox: {
            ListState& list = lists[control.id];
            if (ImGui::BeginListBox("##list", size)) {
                for (int k = 0; k < static_cast<int>(list.items.size()); ++k) {
                    // Keeps entries with equal text apart.
                    ImGui::PushID(k);
                    if (listEntry(list.items[k], k == list.selection)) {
                        list.selection = k;
                        command(control.id, k);
                    }
                    // Scrolls to the row just drawn, so it must follow that row inside the loop;
                    // 0.5 centres it. The flag is cleared afterwards to let the user scroll
                    // freely.
                    if (k == list.selection && list.scrollToSelection) ImGui::SetScrollHereY(0.5f);
                    ImGui::PopID();
                }
                list.scrollToSelection = false;
                ImGui::EndListBox();
            }
            break;
        }
        case DialogControlKind::ComboBox: {
            ListState& list = lists[control.id];
            // The setters and clicks keep the selection at -1 or inside the entries, so this index
            // needs no further check.
            const char* preview = list.selection >= 0 ? list.items[list.selection].c_str() : "";
            // Only the width is taken from the resource; ImGui sizes the opened list itself.
            ImGui::SetNextItemWidth(size.x);
            if (ImGui::BeginCombo("##combo", preview)) {
                for (int k = 0; k < static_cast<int>(list.items.size()); ++k) {
                    ImGui::PushID(k);
                    if (listEntry(list.items[k], k == list.selection)) {
                        list.selection = k;
                        command(control.id, k);
                    }
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            break;
        }
        }
        ImGui::PopID();
    }
}
