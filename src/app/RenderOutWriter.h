#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/String.h"
#include "io/Image.h"

// Writes the render-out frames as JPEG files on a thread of its own, so that encoding and
// writing overlap the drawing of the next frames. A few pictures go round: the main thread
// fills a free one (waiting while every one is queued), queues it under its file name, and the
// thread writes them in the order queued. What a write had to report comes back to the main
// thread, which reports it as Image::saveJPG does, at a later write or at finish.
class RenderOutWriter {
public:
    explicit RenderOutWriter(int pictures = 3);
    // Finishes.
    ~RenderOutWriter();
    RenderOutWriter(const RenderOutWriter&) = delete;
    RenderOutWriter& operator=(const RenderOutWriter&) = delete;

    // The picture to fill for the next frame, as an earlier frame left it; waits while every
    // picture is queued.
    Image& nextPicture();
    // Queues the picture nextPicture gave as name + ".jpg", then reports what finished writes
    // had to report.
    void write(const String& name, int quality);
    // Writes everything queued, ends the thread and reports. A later write starts it again.
    void finish();
    // Host clock ticks the thread has spent encoding and writing.
    int64_t getWritingTicks();

private:
    struct Job {
        Image* picture;
        String name;
        int quality;
    };

    void run();
    void reportFinished();

    std::vector<std::unique_ptr<Image>> pictures;
    std::vector<Image*> freePictures;
    Image* filling = nullptr;
    std::deque<Job> queued;
    std::vector<JpegWriteReport> reports;
    int64_t writingTicks = 0;
    bool stopping = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
};
