#pragma once
// AudioClip: PCM samples in memory (float, interleaved when stereo). Clips are
// made by the synthesizer at start-up and shared by the sources that play them.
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

    int frames() const { return channels > 0 ? int(samples.size() / size_t(channels)) : 0; }
    float length() const { return frequency > 0 ? float(frames()) / float(frequency) : 0.0f; }
};

using ClipRef = std::shared_ptr<const AudioClip>;

}  // namespace eng
