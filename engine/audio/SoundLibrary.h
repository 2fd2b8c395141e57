#pragma once
// SoundLibrary: every clip of the game by name, synthesized from the recipes
// in content/sounds/*.json. A name is a clip or a set (several variants under
// one key, e.g. "hits"); Pick draws one of a set at random.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/AudioClip.h"

namespace eng {

class Random;

class SoundLibrary {
public:
    SoundLibrary();
    ~SoundLibrary();  // stops and joins any background synthesis
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;
    SoundLibrary(SoundLibrary&&) noexcept;
    SoundLibrary& operator=(SoundLibrary&&) noexcept;

    // From now on the load calls check everything and return at once, with
    // every clip and set in place, and synthesize on worker threads (longest
    // first: the music). A clip is playable once AudioClip::isReady(); the
    // mixer starts what is asked of it then. Off by default (tests, tools).
    void SetBackgroundSynthesis(bool on) { background_ = on; }
    // Blocks until every clip of the load calls so far is synthesized.
    void WaitUntilReady();
    // Where no worker threads run (a web page), the background clips are made
    // here instead, on the calling thread, for about `seconds` (at least one
    // clip when any is left). True while clips are left. The audio system
    // calls it once a frame.
    bool SynthesizeFor(double seconds);
    // Whether every clip so far is synthesized.
    bool AllReady() const;

    // Loads and synthesizes every *.json in `dir` (in name order). On bad
    // content returns false, logs and fills `error` with a message naming the
    // file and the entry; nothing of that call is kept then.
    bool LoadDirectory(const std::string& dir, std::string* error = nullptr);
    // One document, as if read from `fileName` (tests, tools).
    bool LoadDocument(const nlohmann::json& doc, const std::string& fileName, std::string* error = nullptr);

    // A clip, or the first clip of a set; null when the name is unknown.
    ClipRef Get(std::string_view name) const;
    // A set, or a single clip as a set of one; empty when unknown.
    std::span<const ClipRef> Set(std::string_view name) const;
    // A uniformly drawn member of Set(name); null when unknown.
    ClipRef Pick(std::string_view name, Random& rng) const;
    bool Has(std::string_view name) const { return entries_.find(name) != entries_.end(); }

    std::vector<std::string> Names() const;  // clips and sets
    // The authored gain of the whole mix ("mix": {"master": g}); 1 if none.
    float masterGain() const { return masterGain_; }
    // The gain of the sources on the music bus ("mix": {"music": g}); 1 if none.
    float musicGain() const { return musicGain_; }
    size_t ClipCount() const { return clipCount_; }
    // Seconds spent synthesizing so far (summed over worker threads).
    double synthesisSeconds() const;

private:
    struct Entry {
        std::vector<ClipRef> clips;
        bool isSet = false;
        std::string file;
    };
    bool Load(const std::vector<std::pair<std::string, nlohmann::json>>& docs, std::string* error);
    std::map<std::string, Entry, std::less<>> entries_;
    size_t clipCount_ = 0;
    float masterGain_ = 1;
    float musicGain_ = 1;
    double synthSeconds_ = 0;
    bool background_ = false;
    struct Batch;  // one load call's background synthesis
    std::vector<std::unique_ptr<Batch>> batches_;
};

}  // namespace eng
