#pragma once

#include "core/Object.h"
#include "core/String.h"

// Turns the scene time into the fraction of a cycle that drives the interpolators. A sensor is
// idle until its scene starts it; while idle it keeps answering the last fraction it computed.
class TimeSensor : public Object {
public:
    explicit TimeSensor(const String& name = String());

    void setLoop(bool value) { loop = value; }
    bool getLoop() const { return loop; }
    // A length that is not positive would give an endless or undefined fraction; it becomes
    // one second, the VRML default, with a log line.
    void setCycleInterval(float seconds);
    float getCycleInterval() const { return cycleInterval; }
    String getName() const { return name; }
    void setName(const String& value) { name = value; }

    // Starting again only replaces the start time.
    void start(double time)
    {
        startTime = time;
        running = true;
    }
    void setCurrentTime(double time) { currentTime = time; }
    double getStartTime() const { return startTime; }
    double getCurrentTime() const { return currentTime; }
    bool isRunning() const { return running; }
    float getLastFraction() const { return lastFraction; }

    float getFraction();

    // Record: name, loop (one byte), cycleInterval. The run state is not stored.
    void serialize(wFile& file) override;
    void import(wFile& file) override;
    // The same read; false for a record that the file cannot hold.
    bool importRecord(wFile& file);

private:
    String name;
    bool loop = false;
    float cycleInterval = 1.0f;
    double startTime = 0;
    double currentTime = 0;
    bool running = false;
    float lastFraction = 0;
};
