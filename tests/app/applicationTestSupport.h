#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/modeFactory.h"
#include "bases/MainPart.h"
#include "bases/resourceRenderer.h"
#include "io/IniFile.h"
#include "platform/Timer.h"
#include "support/configText.h"
#include "support/offscreenVideo.h"
#include "tools/sampleTestSupport.h"

// The mode value under which the tests register their mode.
constexpr int testModeValue = 42;

// What a test mode saw, and what it does at each call.
struct ModeProbe {
    std::vector<std::string> calls;
    std::vector<double> steps;
    // The demo time at each update.
    std::vector<double> times;
    std::vector<std::string> input;
    int controllerCalls = 0;
    int keyCalls = 0;
    std::function<void()> onInit, onPreload, onUpdate, onRender, onDestroy;
    std::function<void(int key)> onKey;
};

// A mode that logs its calls into its probe. It is constructed as every mode is: it makes
// itself the current mode and hands its Renderer to the resource managers.
class TestMode : public MainPart {
public:
    TestMode(Renderer* renderer, ModeProbe& probe) : MainPart(renderer), renderer(renderer), probe(probe)
    {
        setCurrent();
        setResourceRenderer(renderer);
        probe.calls.push_back("constructed");
    }
    ~TestMode() override
    {
        probe.calls.push_back("destroyed");
        if (probe.onDestroy) probe.onDestroy();
    }

    void init() override { call("init", probe.onInit); }
    void setGlow(bool on) override { probe.calls.push_back(on ? "setGlow 1" : "setGlow 0"); }
    void preload() override { call("preload", probe.onPreload); }
    void update(double seconds) override
    {
        probe.steps.push_back(seconds);
        probe.times.push_back(Timer::peekTime());
        if (probe.onUpdate) probe.onUpdate();
    }
    void render(Object* caller, int pass) override
    {
        probe.calls.push_back(std::string("render ") + (caller ? "caller " : "") + std::to_string(pass));
        if (probe.onRender) probe.onRender();
    }
    void onKey(int key, int released) override
    {
        probe.input.push_back("key " + std::to_string(key) + " " + std::to_string(released));
        if (probe.onKey && !released) probe.onKey(key);
    }
    void screenShot() override { probe.input.push_back("screenShot"); }
    void onMouseMove(float x, float y) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "mouse %.3f %.3f", x, y);
        probe.input.push_back(text);
    }
    void onLeftButton(int up) override { probe.input.push_back("left " + std::to_string(up)); }
    void onMiddleButton(int up) override { probe.input.push_back("middle " + std::to_string(up)); }
    void onRightButton(int up) override { probe.input.push_back("right " + std::to_string(up)); }
    void setController(int, float) override { probe.controllerCalls++; }
    void setLastKey(int) override {}
    void setKey(int, int) override { probe.keyCalls++; }
    Renderer* getRenderer() override { return renderer; }

private:
    void call(const char* name, const std::function<void()>& hook)
    {
        probe.calls.push_back(name);
        if (hook) hook();
    }

    Renderer* renderer;
    ModeProbe& probe;
};

// Registers a test mode on the probe under testModeValue for one test.
class RegisteredTestMode {
public:
    explicit RegisteredTestMode(ModeProbe& probe)
    {
        registerMode(testModeValue, [&probe](Renderer* renderer) { return new TestMode(renderer, probe); });
    }
    ~RegisteredTestMode() { registerMode(testModeValue, {}); }
};

// The configuration: the given keys, then the sample show's own demo.cfg for every key not
// given (a repeated key keeps its first value). The sample show is the program folder.
inline void configureOnSample(const std::string& keys)
{
    useSampleShowAsProgramFolder();
    configure(keys + "\n" + readSampleFile("demo.cfg"));
}

