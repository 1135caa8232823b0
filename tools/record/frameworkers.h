// Frames handed from the drawing thread to worker threads through a fixed pool of frame buffers, so that
// encoding and writing overlap the drawing of the next frames while a slow consumer holds the drawing back
// once the pool is full, never memory. A frame is copied in with its rows turned top row first, the order
// of PNG and of ffmpeg's raw input. Owns the threads and the buffers; the first failure is kept and
// stops the drawing thread at its next hand-over.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFrameWorkers {
public:
    // Work on frame `number` (from 1): rows top first. `worker` tells the threads apart, for buffers of
    // their own. False with the reason on failure.
    using Work = std::function<bool(int worker, long number, const unsigned char* rows, std::string& error)>;

    CFrameWorkers() = default;
    ~CFrameWorkers() { Stop(); }
    CFrameWorkers(const CFrameWorkers&) = delete;
    CFrameWorkers& operator=(const CFrameWorkers&) = delete;

    // One worker takes the frames in their order; more take them as they come.
    void Start(int rowBytes, int rowCount, int workers, int slots, Work work);
    // Copies a frame given bottom row first into a free buffer, waiting for one; false with the message
    // when a worker failed or a stop signal asked to end.
    bool Push(const unsigned char* bottomFirst, std::string& error);
    // Waits until every frame handed over is done and ends the workers; false with the first failure.
    bool Finish(std::string& error);
    // Ends the workers at once: frames not yet taken are dropped, a frame being worked on is finished
    // (or fails, when whatever it waits for has been ended first).
    void Stop();
    bool Failed();

private:
    void Run(int worker);
    bool WaitFor(const std::function<bool()>& ready, std::string& error);

    size_t rowBytes = 0;
    int rowCount = 0;
    Work work;
    std::vector<std::thread> threads;
    std::vector<std::vector<unsigned char>> buffers;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<int> freeSlots;
    std::deque<std::pair<int, long>> queued;  // slot, frame number
    long pushed = 0;
    long done = 0;
    bool stopping = false;
    long failedFrame = 0;  // the earliest frame that failed, 0: none
    std::string failure;
};
