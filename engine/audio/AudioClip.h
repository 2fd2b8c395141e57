#pragma once
// AudioClip: PCM samples in memory (float, interleaved when stereo). Clips are
// made by the synthesizer at start-up and shared by the sources that play them.
// A clip synthesized in the background exists (name, rate, loop) before its
// samples do: until `isReady()` it has no frames and nothing may read them.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct AudioClip {
    std::string name;
    int frequency = 48000;      // samples per second
    int channels = 1;           // 1 or 2
    std::vector<float> samples; // frames * channels, interleaved
    bool loopable = false;      // authored to loop seamlessly
    std::atomic<bool> ready{true};  // set once `samples` are written (release)
    int pendingFrames = 0;          // until then: how many frames it will have

    bool isReady() const { return ready.load(std::memory_order_acquire); }
    int frames() const { return channels > 0 && isReady() ? int(samples.size() / size_t(channels)) : 0; }
    // Known before the samples are: game timing never depends on when
    // synthesis finishes.
    float length() const {
        const int n = isReady() ? frames() : pendingFrames;
        return frequency > 0 ? float(n) / float(frequency) : 0.0f;
    }
};

using ClipRef = std::shared_ptr<const AudioClip>;

}  // namespace eng
