#pragma once
// MainThreadDispatcher runs queued actions from its per-frame update, in the
// order they were queued; one queued during a drain runs in that drain. The
// queue is the one thing in the game that is locked: a video service may
// queue a reward from its own thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/core/Routine.h"
#include "game/Utility/Singleton.h"

class MainThreadDispatcher : public Kovalt::Singleton<MainThreadDispatcher> {
public:
    // Starts `routine` as a routine of the dispatcher at its next drain.
    void Enqueue(eng::Routine routine);
    // Runs `action` at the next drain (inside it), then waits a frame.
    void Enqueue(std::function<void()> action);
    void Update() override;
    // Runs every queued action now (what Update does each frame).
    void Drain();

    static size_t QueuedCount();

private:
    static eng::Routine ActionWrapper(std::function<void()> action);
    static std::recursive_mutex& Lock();
    static std::deque<std::function<void()>>& Queue();
};
