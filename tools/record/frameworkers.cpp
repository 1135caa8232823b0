// The drawing thread waits on the pool in steps, looking for a stop request between them: the workers
// keep the stop signals blocked, so a signal always reaches the drawing thread and its loop.
#include "frameworkers.h"

#include "stopsignals.h"

#include <chrono>
#include <cstring>

// Each slot holds a whole frame (rowBytes * rows), and every slot starts free. Push and Finish
// rely on this having been called first.
void CFrameWorkers::Start(int bytesPerRow, int rows, int workers, int slots, Work frameWork)
{
    rowBytes = static_cast<size_t>(bytesPerRow);
    rowCount = rows;
    work = std::move(frameWork);
    buffers.assign(static_cast<size_t>(slots), std::vector<unsigned char>(rowBytes * static_cast<size_t>(rows)));
    for (int slot = 0; slot < slots; ++slot)
        freeSlots.push_back(slot);
    const StopSignalsBlocked blocked;  // the threads inherit the mask
    for (int worker = 0; worker < workers; ++worker)
        threads.emplace_back(&CFrameWorkers::Run, this, worker);
}

// Polling every 50 ms lets a stop request end the wait even when no worker signals. A recorded
// worker failure wins over `ready`.
bool CFrameWorkers::WaitFor(const std::function<bool()>& ready, std::string& error)
{
    std::unique_lock<std::mutex> lock(mutex);
    while (failedFrame == 0 && !ready()) {
        if (StopRequested()) {
            error = StoppedMessage();
            return false;
        }
        changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (failedFrame != 0) {
        error = failure;
        return false;
    }
    return true;
}

// Rows are flipped while copying: with 768 rows, the slot's row 0 comes from input row 767. Frame
// numbers start at 1, so a `failedFrame` of 0 means no failure.
bool CFrameWorkers::Push(const unsigned char* bottomFirst, std::string& error)
{
    if (!WaitFor([this] { return !freeSlots.empty(); }, error))
        return false;
    int slot = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        slot = freeSlots.front();
        // The slot belongs to this thread until it is queued, so the copy runs outside the lock
        // and the workers carry on meanwhile.
        freeSlots.pop_front();
    }
    unsigned char* top = buffers[static_cast<size_t>(slot)].data();
    for (int row = 0; row < rowCount; ++row)
        std::memcpy(top + static_cast<size_t>(row) * rowBytes,
                    bottomFirst + static_cast<size_t>(rowCount - 1 - row) * rowBytes, rowBytes);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        queued.emplace_back(slot, ++pushed);
    }
    changed.notify_all();
    return true;
}

bool CFrameWorkers::Finish(std::string& error)
{
    // A failed frame also counts in `done`. WaitFor returns its message instead of waiting for the
    // rest.
    const bool finished = WaitFor([this] { return done == pushed; }, error);
    Stop();
    return finished;
}

void CFrameWorkers::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Workers return even with frames still queued, and those frames are dropped. A second
        // call finds no threads to join.
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
}

bool CFrameWorkers::Failed()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return failedFrame != 0;
}

void CFrameWorkers::Run(int worker)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || failedFrame != 0 || !queued.empty(); });
        if (stopping || failedFrame != 0)
            return;
        // Frames are taken in order, but two workers can finish them out of order.
        const auto [slot, number] = queued.front();
        queued.pop_front();
        lock.unlock();
        std::string error;
        const bool worked = work(worker, number, buffers[static_cast<size_t>(slot)].data(), error);
        lock.lock();
        // The slot is freed even when the work failed.
        freeSlots.push_back(slot);
        ++done;
        // The lowest-numbered failure is kept, so the reported message is the earliest frame's
        // whichever worker finished first. Once it is set, every worker returns at its next
        // wake-up.
        if (!worked && (failedFrame == 0 || number < failedFrame)) {
            failedFrame = number;
            failure = error;
        }
        changed.notify_all();
    }
}
