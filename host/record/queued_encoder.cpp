#include "host/record/queued_encoder.h"

#include <algorithm>
#include <utility>

#if !defined(_WIN32)
#include <csignal>

#include <pthread.h>
#endif

namespace host {

namespace {

// The signals that end a run in order are the program's thread's to take:
// its handler asks the program to end, and the program finishes the
// files. The encoder's thread, and the codecs' threads it starts, are
// made with them blocked. (Windows sends its console events to a thread
// of their own.)
class TerminationSignalsBlocked {
public:
    TerminationSignalsBlocked() {
#if !defined(_WIN32)
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &before_);
#endif
    }
    ~TerminationSignalsBlocked() {
#if !defined(_WIN32)
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
    }
    TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
    TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

private:
#if !defined(_WIN32)
    sigset_t before_{};
#endif
};

}  // namespace

QueuedEncoder::QueuedEncoder(std::unique_ptr<FrameEncoder> encoder, int frames)
    : encoder_(std::move(encoder)),
      schedule_(encoder_->schedule()),
      slots_(static_cast<std::size_t>(std::max(frames, 1))) {
    const TerminationSignalsBlocked blocked;
    thread_ = std::thread([this] { work(); });
}

QueuedEncoder::~QueuedEncoder() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool QueuedEncoder::add(const RecordFrame& frame, std::string& error) {
    if (failed_.load(std::memory_order_acquire)) return failure(error);
    // The caller asks shows() about the next frame before it comes: the
    // schedule goes on with this one now, whatever the thread has done.
    schedule_.add(frame.ptsNs);
    Slot* slot = nullptr;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queued_ < slots_.size() || failed_.load(std::memory_order_relaxed); });
        if (failed_.load(std::memory_order_relaxed)) {
            lock.unlock();
            return failure(error);
        }
        slot = &slots_[(first_ + queued_) % slots_.size()];
    }
    // The free slot is this thread's until it is queued; its buffers are
    // kept from frame to frame.
    slot->ptsNs = frame.ptsNs;
    slot->replaced = frame.replaced;
    if (!frame.replaced) {
        slot->pixels.assign(frame.pixels.begin(), frame.pixels.end());
        slot->palette.assign(frame.palette.begin(), frame.palette.end());
    }
    {
        const std::lock_guard lock(mutex_);
        ++queued_;
    }
    changed_.notify_all();
    return true;
}

bool QueuedEncoder::finish(std::int64_t endNs, std::string& error) {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
        endNs_ = endNs;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (failed_.load(std::memory_order_acquire) || !finished_) return failure(error);
    return true;
}

bool QueuedEncoder::healthy(std::string& error) {
    if (!failed_.load(std::memory_order_acquire)) return true;
    return failure(error);
}

bool QueuedEncoder::failure(std::string& error) {
    std::exception_ptr thrown;
    {
        const std::lock_guard lock(mutex_);
        thrown = std::exchange(thrown_, nullptr);
        error = error_;
    }
    if (thrown) std::rethrow_exception(thrown);
    return false;
}

template <typename Call>
bool QueuedEncoder::guarded(Call call, std::string& error) {
    try {
        return call(error);
    } catch (...) {
        // Thrown again on the caller's thread, as if it had called the
        // encoder itself; the message for any call after that.
        error = "recording: the encoder stopped on an exception";
        const std::lock_guard lock(mutex_);
        thrown_ = std::current_exception();
        return false;
    }
}

void QueuedEncoder::work() {
    for (;;) {
        const Slot* slot = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || queued_ > 0 || finishing_; });
            if (stopping_) return;
            if (queued_ == 0) break;
            slot = &slots_[first_];
        }
        std::string error;
        const bool added = guarded(
            [&](std::string& reason) {
                const RecordFrame frame = slot->replaced ? RecordFrame{{}, {}, slot->ptsNs, true}
                                                         : RecordFrame{slot->pixels, slot->palette, slot->ptsNs, false};
                return encoder_->add(frame, reason);
            },
            error);
        framesWritten_.store(encoder_->framesWritten(), std::memory_order_relaxed);
        {
            const std::lock_guard lock(mutex_);
            first_ = (first_ + 1) % slots_.size();
            --queued_;
            if (!added) {
                error_ = std::move(error);
                failed_.store(true, std::memory_order_release);
            }
        }
        changed_.notify_all();
        if (!added) return;
    }
    std::string error;
    const bool finished = guarded([&](std::string& reason) { return encoder_->finish(endNs_, reason); }, error);
    framesWritten_.store(encoder_->framesWritten(), std::memory_order_relaxed);
    const std::lock_guard lock(mutex_);
    finished_ = true;
    if (!finished) {
        error_ = std::move(error);
        failed_.store(true, std::memory_order_release);
    }
}

}  // namespace host
