/*
 * Joins two serial devices inside the process, so that what one end writes lands directly in the
 * other end's receive queue. A LoopbackLine registers its name and creates the state that both
 * ends share; OpenLoopbackByName opens side 0 and OpenFar side 1. Each end enters its queue in the
 * shared state when built and removes it in Close, and the peer finds it there for bytes and
 * breaks. Vanish marks the line as gone and fails the queues of the open ends.
 */
#include "platform/serial_loopback.h"

#include <cerrno>
#include <map>
#include <mutex>

namespace plat {

// Index 0 is the end opened by name, 1 the far end. A queue pointer refers to a member of the open
// LoopbackEnd and is null while that side is closed; the mutex guards every field.
struct LoopbackLine::Shared {
    std::mutex mutex;
    bool vanished = false;
    bool open[2] = {false, false};
    ReceiveQueue* queue[2] = {nullptr, nullptr};
    LineSettings line[2];
};

namespace {

std::mutex g_registryMutex;
// Weak pointers, so an entry does not keep a line's shared state alive.
std::map<std::string, std::weak_ptr<LoopbackLine::Shared>>& Registry()
{
    static std::map<std::string, std::weak_ptr<LoopbackLine::Shared>> registry;
    return registry;
}

class LoopbackEnd final : public SerialDevice {
public:
    LoopbackEnd(std::shared_ptr<LoopbackLine::Shared> shared, int side, std::string name,
                const LineSettings& line, std::size_t queueSize)
        : shared_(std::move(shared)), side_(side), name_(std::move(name))
    {
        input_.SetCapacity(queueSize);
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->open[side_] = true;
        shared_->queue[side_] = &input_;
        shared_->line[side_] = line;
        // An end opened after the line vanished starts out failed, because Vanish reaches only
        // queues already entered.
        if (shared_->vanished)
            input_.SetFailed(EIO);
    }

    ~LoopbackEnd() override { Close(); }

    const std::string& Name() const override { return name_; }

    int SetLine(const LineSettings& line) override
    {
        int err = CheckLineSettings(line);
        if (err != 0)
            return err;
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!open_)
            return EBADF;
        shared_->line[side_] = line;
        return 0;
    }

    LineSettings Line() const override
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->line[side_];
    }

    int Write(const void* data, std::size_t size, std::size_t& written, unsigned) override
    {
        written = 0;
        // Held during the push as well: the peer needs this mutex to withdraw its queue in Close,
        // so the queue cannot be destroyed halfway. The push never waits for room, so the time-out
        // is not needed, and bytes the peer's full ring drops still count as written.
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!open_)
            return EBADF;
        if (shared_->vanished)
            return EIO;
        // Bytes sent while nobody listens at the other end are lost, as on a cable.
        if (ReceiveQueue* peer = shared_->queue[1 - side_])
            peer->Push(static_cast<const std::uint8_t*>(data), size);
        written = size;
        return 0;
    }

    int SetBreak(bool on) override
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!open_)
            return EBADF;
        if (shared_->vanished)
            return EIO;
        // Only the change from off to on sends a break; setting it on twice gives the peer one.
        if (on && !breakOn_) {
            if (ReceiveQueue* peer = shared_->queue[1 - side_])
                peer->PushBreak();
        }
        breakOn_ = on;
        return 0;
    }

    int SetDtr(bool) override { return 0; }
    int SetRts(bool) override { return 0; }
    void PurgeInput() override { input_.Purge(); }
    void PurgeOutput() override {}
    std::uint32_t ClearErrors() override { return input_.TakeErrorBits(); }

    std::uint32_t PeerBaud() const override
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->open[1 - side_] ? shared_->line[1 - side_].baudRate : 0;
    }

    void Close() override
    {
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            if (!open_)
                return;
            // The queue is withdrawn before it is cancelled, so the peer pushes nothing more into
            // it. A second call returns early, which lets the destructor follow an explicit Close.
            open_ = false;
            shared_->open[side_] = false;
            shared_->queue[side_] = nullptr;
        }
        input_.Cancel();
    }

private:
    std::shared_ptr<LoopbackLine::Shared> shared_;
    int side_;
    std::string name_;
    bool open_ = true;
    bool breakOn_ = false;
};

}  // namespace

LoopbackLine::LoopbackLine(std::string name) : name_(std::move(name)), shared_(std::make_shared<Shared>())
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry()[name_] = shared_;
}

LoopbackLine::~LoopbackLine()
{
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto it = Registry().find(name_);
        // A later line of the same name replaces the entry, and that one must stay when this line
        // goes.
        if (it != Registry().end() && it->second.lock() == shared_)
            Registry().erase(it);
    }
    // Open ends share ownership of the state and can outlive the line; from here their writes give
    // EIO, and so do their reads once the queued bytes are taken.
    Vanish();
}

std::unique_ptr<SerialDevice> LoopbackLine::OpenFar(const LineSettings& line, std::size_t queueSize)
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->open[1])
            return nullptr;
    }
    return std::make_unique<LoopbackEnd>(shared_, 1, name_ + " (far end)", line, queueSize);
}

void LoopbackLine::Vanish()
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->vanished = true;
    for (ReceiveQueue* q : shared_->queue)
        if (q != nullptr)
            q->SetFailed(EIO);
}

std::unique_ptr<SerialDevice> OpenLoopbackByName(const std::string& name, const LineSettings& line,
                                                 std::size_t inQueueSize, int& err)
{
    err = 0;
    std::shared_ptr<LoopbackLine::Shared> shared;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto it = Registry().find(name);
        if (it == Registry().end())
            return nullptr;
        shared = it->second.lock();
    }
    if (!shared)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->open[0]) {
            // Setting err tells a line in use from an unknown name, which returns null with err 0.
            err = EBUSY;
            return nullptr;
        }
    }
    return std::make_unique<LoopbackEnd>(shared, 0, name, line, inQueueSize);
}

}  // namespace plat
