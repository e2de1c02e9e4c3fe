/*
 * Passes a fixed set of pictures between the calling thread and one writer thread: free, being
 * filled, queued, then free again. The mutex guards the free list, the queue, the reports, the
 * tick count and the stop flag. The filling pointer has no such guard in nextPicture and write, so
 * those two and finish belong on one thread.
 */
#include "app/RenderOutWriter.h"

#include "host/process/hostClock.h"

RenderOutWriter::RenderOutWriter(int count)
{
    // At least one picture is made, since nextPicture would otherwise wait for ever.
    for (int i = 0; i < (count > 0 ? count : 1); i++) {
        pictures.push_back(std::make_unique<Image>());
        freePictures.push_back(pictures.back().get());
    }
}

RenderOutWriter::~RenderOutWriter() { finish(); }

Image& RenderOutWriter::nextPicture()
{
    // Repeated calls before a write return the same picture.
    if (!filling) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return !freePictures.empty(); });
        filling = freePictures.back();
        freePictures.pop_back();
    }
    return *filling;
}

void RenderOutWriter::write(const String& name, int quality)
{
    Image& picture = nextPicture();
    filling = nullptr;
    {
        std::lock_guard<std::mutex> held(lock);
        queued.push_back(Job{&picture, name, quality});
        if (!thread.joinable()) {
            stopping = false;
            thread = std::thread([this] { run(); });
        }
    }
    changed.notify_all();
    reportFinished();
}

void RenderOutWriter::finish()
{
    if (filling) {
        std::lock_guard<std::mutex> held(lock);
        freePictures.push_back(filling);
        filling = nullptr;
    }
    if (thread.joinable()) {
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        changed.notify_all();
        // After the join the thread is no longer joinable, which is how a later write knows to
        // start a new one.
        thread.join();
    }
    reportFinished();
}

int64_t RenderOutWriter::getWritingTicks()
{
    std::lock_guard<std::mutex> held(lock);
    return writingTicks;
}

void RenderOutWriter::run()
{
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [this] { return stopping || !queued.empty(); });
        // Tested before stopping matters, so jobs still queued at a stop are written first.
        if (queued.empty()) return;
        Job job = queued.front();
        queued.pop_front();
        // Encoding runs without the lock, so the caller can go on queuing and taking pictures.
        held.unlock();
        int64_t start = HostClock::counter();
        JpegWriteReport report = job.picture->writeJPG(job.name, job.quality);
        int64_t end = HostClock::counter();
        held.lock();
        writingTicks += end - start;
        if (!report.warnings.isEmpty() || !report.encoderError.isEmpty() || report.failed())
            reports.push_back(report);
        freePictures.push_back(job.picture);
        changed.notify_all();
    }
}

void RenderOutWriter::reportFinished()
{
    std::vector<JpegWriteReport> finished;
    {
        std::lock_guard<std::mutex> held(lock);
        // Swapped out under the lock, so the reporting itself does not hold up the writer.
        finished.swap(reports);
    }
    for (const JpegWriteReport& report : finished) report.report();
}
