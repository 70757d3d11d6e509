#pragma once
// A few threads that run the encoders' work, started once for the whole
// recording: a thread made for each frame would get memory of its own from
// malloc now and then, and the recording's memory would grow with its
// length.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace host {

class WorkPool {
public:
    // No threads at 1 or less: work runs when its result is asked for.
    explicit WorkPool(int threads) {
        for (int i = 0; threads > 1 && i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~WorkPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    template <typename Work>
    std::future<std::invoke_result_t<Work>> run(Work work) {
        using Result = std::invoke_result_t<Work>;
        if (workers_.empty()) return std::async(std::launch::deferred, std::move(work));
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        std::future<Result> result = task->get_future();
        {
            const std::lock_guard lock(mutex_);
            queue_.emplace_back([task] { (*task)(); });
        }
        wake_.notify_one();
        return result;
    }

private:
    void work() {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // Work already given is done first: its futures are waited on.
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace host
