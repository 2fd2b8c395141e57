/*
 * Queues callables under one recursive lock and runs them from Update, starting each routine on
 * the dispatcher itself and wrapping a plain action in a routine first.
 */
#include "game/Services/MainThreadDispatcher.h"

#include <memory>

#include "engine/core/GameObject.h"
std::recursive_mutex& MainThreadDispatcher::Lock() {
    // Recursive because Drain runs actions while holding it, and an action may call Enqueue on the
    // same thread.
    static std::recursive_mutex m;
    return m;
}

std::deque<std::function<void()>>& MainThreadDispatcher::Queue() {
    static std::deque<std::function<void()>> q;
    return q;
}

size_t MainThreadDispatcher::QueuedCount() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    return Queue().size();
}

void MainThreadDispatcher::Enqueue(eng::Routine routine) {
    // std::function needs a copyable target, so the closure shares the routine and moves it out
    // when it runs.
    auto shared = std::make_shared<eng::Routine>(std::move(routine));
    std::lock_guard<std::recursive_mutex> lock(Lock());
    eng::Ref<MainThreadDispatcher> self(this);
    Queue().push_back([self, shared] {
        if (MainThreadDispatcher* d = self.get()) d->StartRoutine(std::move(*shared));
    });
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) { Enqueue(ActionWrapper(std::move(action))); }

eng::Routine MainThreadDispatcher::ActionWrapper(std::function<void()> action) {
    action();
    co_await eng::NextFrame{};
}

void MainThreadDispatcher::Update() { Drain(); }

void MainThreadDispatcher::Drain() {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto& q = Queue();
    while (!q.empty()) {
        auto action = std::move(q.front());
        // Popped before it runs, so a nested Drain cannot run it twice.
        q.pop_front();
        action();
    }
}
