/*
 * Builds named audio clips and sets of clips from JSON documents by synthesis. A load call parses
 * and checks all its documents into a Pending, makes the clips and their SynthJobs, resolves the
 * sets, and then moves the result into the library, so a refused load adds no names. The jobs run
 * inside the call or, with background synthesis, in a Batch: on worker threads, or on the calling
 * thread where there are none. Jobs and library share the clips, and a clip's ready flag tells
 * when its samples may be read.
 */
#include "engine/core/Json.h"
#include "engine/audio/SoundLibrary.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/platform/Random.h"

namespace eng {

using nlohmann::json;

namespace {

bool Fail(std::string* error, const std::string& msg) {
    Log::Error("sounds: %s", msg.c_str());
    if (error) *error = msg;
    return false;
}

std::shared_ptr<AudioClip> MakeClip(std::string name, std::vector<float>&& samples, bool loop) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->frequency = synth::kRate;
    c->channels = 1;
    c->samples = std::move(samples);
    c->loopable = loop;
    return c;
}

// One clip to synthesize: a recipe at a pitch, or a song.
struct SynthJob {
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<const synth::Recipe> recipe;
    std::shared_ptr<const synth::Song> song;
    float pitch = 1;
    uint32_t seed = 0;

    // Renders into the clip and publishes it; false when stopped first.
    bool Run(const std::atomic<bool>* stop) const {
        std::vector<float> pcm;
        if (song)
            synth::RenderSong(*song, pcm, stop);
        else
            synth::Render(*recipe, pitch, seed, pcm, stop);
        // A stopped render leaves partial samples, so the flag is read again before anything is
        // handed over. The samples must be in place before the release store: a thread that reads
        // `ready` with acquire and sees true then sees the whole vector too.
        if (stop && stop->load()) return false;
        clip->samples = std::move(pcm);
        clip->ready.store(true, std::memory_order_release);
        return true;
    }
};

}  // namespace

// Worker threads taking the jobs of one load call in order.
struct SoundLibrary::Batch {
    // Must be filled before Start() and left alone afterwards, since workers index it without a
    // lock. The threads also hold `this`, so a Batch has to stay at one address; the library keeps
    // it behind a unique_ptr.
    std::vector<SynthJob> jobs;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<bool> stop{false};
    std::atomic<double> seconds{0};
    std::vector<std::thread> threads;

    void Start() {
#ifdef __EMSCRIPTEN__
        return;  // a page has no worker threads: RunSome() works on the main thread, frame by frame
#endif
        // hardware_concurrency() may return 0 when the count is unknown, so at least one core is
        // assumed. With 8 cores, 2 jobs start 2 threads and 20 jobs start 3.
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        size_t count = std::min<size_t>(jobs.size(), std::min(3u, cores));
        for (size_t i = 0; i < count; ++i)
            threads.emplace_back([this] {
                const auto t0 = std::chrono::steady_clock::now();
                // fetch_add gives an index to one worker only. The stop flag is tested first, so
                // no new job is claimed once it is set; a job under way sees it through Run().
                for (size_t j; !stop.load() && (j = next.fetch_add(1)) < jobs.size();)
                    if (jobs[j].Run(&stop)) done.fetch_add(1);
                AddSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            });
    }
    void AddSeconds(double s) {
        // On failure compare_exchange_weak loads the current total into `old`, so the empty loop
        // retries with fresh numbers and no thread's time is lost.
        for (double old = seconds.load(); !seconds.compare_exchange_weak(old, old + s);) {
        }
    }
    // Runs jobs on the calling thread until `until` has passed; false when none are left.
    bool RunSome(std::chrono::steady_clock::time_point until) {
        const auto t0 = std::chrono::steady_clock::now();
        size_t j = next.load();
        // The deadline is looked at between jobs, so a long clip runs on past it. The
        // compare-exchange claims job j only if nobody else has taken it since the load.
        for (; j < jobs.size() && std::chrono::steady_clock::now() < until; j = next.load())
            if (next.compare_exchange_strong(j, j + 1) && jobs[j].Run(&stop)) done.fetch_add(1);
        AddSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        return next.load() < jobs.size();
    }
    // A joined thread is no longer joinable, so the destructor's call after WaitUntilReady() does
    // nothing. The vector keeps its entries: a non-empty `threads` goes on marking a batch that
    // had workers.
    void Join() {
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }
    ~Batch() {
        // The flag goes up before the join, or the destructor would wait for all remaining jobs.
        // The join is needed because the workers use this object's members, and destroying a
        // joinable std::thread ends the program.
        stop = true;
        Join();
    }
};

// Defaulted here and not in the header, because destroying the unique_ptrs in `batches_` needs the
// complete Batch type. Destroying the library runs ~Batch and so stops the workers.
SoundLibrary::SoundLibrary() = default;
SoundLibrary::~SoundLibrary() = default;
SoundLibrary::SoundLibrary(SoundLibrary&&) noexcept = default;
SoundLibrary& SoundLibrary::operator=(SoundLibrary&&) noexcept = default;

double SoundLibrary::synthesisSeconds() const {
    double s = synthSeconds_;
    for (const auto& b : batches_) s += b->seconds.load();
    return s;
}

void SoundLibrary::WaitUntilReady() {
    for (auto& b : batches_) {
        b->Join();
        if (b->threads.empty()) b->RunSome(std::chrono::steady_clock::time_point::max());
    }
}

bool SoundLibrary::SynthesizeFor(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                               std::chrono::duration<double>(seconds));
    // RunSome() stands on the left of || below so that it is called for each threadless batch; the
    // other way round, one batch with clips left would keep later ones from running. Batches with
    // workers do not count in the result.
    bool left = false;
    for (auto& b : batches_)
        if (b->threads.empty()) left = b->RunSome(until) || left;
    return left;
}

// `done` is compared, not `next`, since a claimed job may still be rendering. Loads that
// synthesized within the call have no batch to check.
bool SoundLibrary::AllReady() const {
    for (const auto& b : batches_)
        if (b->done.load() < b->jobs.size()) return false;
    return true;
}

bool SoundLibrary::LoadDirectory(const std::string& dir, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Fail(error, dir + ": no such folder");
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // Directory iteration has no specified order. Sorting fixes which file a duplicate name is
    // reported against and whose mix gain stands, as the last file to set one wins.
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, json>> docs;
    for (const fs::path& p : files) {
        json doc;
        std::string why;
        if (!eng::ReadJsonFile(p.string(), doc, why)) return Fail(error, why);
        docs.emplace_back(p.string(), std::move(doc));
    }
    std::string why;
    if (eng::GuardJson([&] { return Load(docs, error); }, &why)) return true;
    // With `why` empty there is nothing to add: Load() sends its own failures through Fail(), so
    // they are logged already.
    if (!why.empty()) return Fail(error, dir + ": " + why);
    return false;
}

bool SoundLibrary::LoadDocument(const json& doc, const std::string& fileName, std::string* error) {
    return Load({{fileName, doc}}, error);
}

namespace {

struct PendingClip {
    std::string file, name;
    synth::Recipe recipe;
};
struct PendingSong {
    std::string file, name;
    synth::Song song;
};
struct PendingSet {
    std::string file, name;
    std::vector<std::string> members;
};
// What the documents of one load hold, read and checked, before anything is
// made or changed in the library.
struct Pending {
    std::vector<PendingClip> clips;
    std::vector<PendingSong> songs;
    std::vector<PendingSet> sets;
    std::map<std::string, std::string, std::less<>> owner;  // name -> file, for duplicates
    float master = 1, music = 1;
};

// Takes `name` for an entry of `file`, unless the library (`existing`) or
// this load has it already.
template <class Existing>
bool Claim(Pending& pend, const Existing& existing, const std::string& file, const char* kind, const std::string& name,
           std::string* error) {
    std::string where = file + ": " + kind + " '" + name + "'";
    // '#' is kept for variants: MakeClips() names the two clips of a recipe 'step' 'step#1' and
    // 'step#2'.
    if (name.empty() || name.find('#') != std::string::npos)
        return Fail(error, where + ": names must be non-empty and free of '#'");
    auto prev = pend.owner.find(name);
    if (existing.count(name) || prev != pend.owner.end())
        return Fail(error, where + ": the name is already used" + (prev != pend.owner.end() ? " in " + prev->second : ""));
    pend.owner[name] = file;
    return true;
}

// The "mix" section: the master and music gains.
bool ReadMix(const std::string& file, const json& mix, Pending& pend, std::string* error) {
    for (auto it = mix.begin(); it != mix.end(); ++it) {
        if (it.key() == "comment") continue;
        const bool isMaster = it.key() == "master";
        if (!isMaster && it.key() != "music")
            return Fail(error, file + ": mix: unknown entry '" + it.key() + "' (master, music)");
        const double g = it->is_number() ? it->get<double>() : -1;
        const double most = isMaster ? 4 : 8;
        if (!(g > 0 && g <= most))
            return Fail(error, file + ": mix: '" + it.key() + "' must be a gain above 0 and at most " +
                                   (isMaster ? "4" : "8"));
        (isMaster ? pend.master : pend.music) = float(g);
    }
    return true;
}

// One document: its clips, music, sets and mix, checked and parsed.
template <class Existing>
bool ReadDocument(const std::string& file, const json& doc, const Existing& existing, Pending& pend,
                  std::string* error) {
    if (!doc.is_object()) return Fail(error, file + ": expected an object with clips, sets or music");
    // All sections are checked before one is read, so the loops below can rely on getting objects.
    // A misspelt section name fails the load instead of being passed over.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        if (key != "clips" && key != "sets" && key != "music" && key != "mix" && key != "comment")
            return Fail(error, file + ": unknown section '" + key + "' (clips, sets, music, mix)");
        if (key == "comment") continue;
        if (!it->is_object()) return Fail(error, file + ": '" + key + "' must be an object of named entries");
    }
    if (auto mix = doc.find("mix"); mix != doc.end() && !ReadMix(file, *mix, pend, error)) return false;
    if (auto c = doc.find("clips"); c != doc.end())
        for (auto it = c->begin(); it != c->end(); ++it) {
            if (!Claim(pend, existing, file, "clip", it.key(), error)) return false;
            PendingClip pc{file, it.key(), {}};
            std::string err;
            if (!synth::ParseRecipe(it.value(), pc.recipe, err))
                return Fail(error, file + ": clip '" + it.key() + "': " + err);
            pend.clips.push_back(std::move(pc));
        }
    if (auto m = doc.find("music"); m != doc.end())
        for (auto it = m->begin(); it != m->end(); ++it) {
            if (!Claim(pend, existing, file, "music", it.key(), error)) return false;
            PendingSong ps{file, it.key(), {}};
            std::string err;
            if (!synth::ParseSong(it.value(), ps.song, err))
                return Fail(error, file + ": music '" + it.key() + "': " + err);
            pend.songs.push_back(std::move(ps));
        }
    if (auto st = doc.find("sets"); st != doc.end())
        for (auto it = st->begin(); it != st->end(); ++it) {
            if (!Claim(pend, existing, file, "set", it.key(), error)) return false;
            const std::string where = file + ": set '" + it.key() + "'";
            if (!it->is_array() || it->empty()) return Fail(error, where + ": must be a non-empty list of names");
            PendingSet ps{file, it.key(), {}};
            // Only the type is checked here. Whether a member exists has to wait until all
            // documents are read, since a later one may define it.
            for (const json& m : *it) {
                if (!m.is_string()) return Fail(error, where + ": members must be names");
                ps.members.push_back(m.get<std::string>());
            }
            pend.sets.push_back(std::move(ps));
        }
    return true;
}

// Makes every clip and song of `pend` as an entry of `added`, its samples to
// come from `jobs` (songs first: they take longest).
template <class Entry>
void MakeClips(const Pending& pend, std::map<std::string, Entry, std::less<>>& added, std::vector<SynthJob>& jobs) {
    auto pending = [&](std::string name, bool loop, int frames) {
        auto c = MakeClip(std::move(name), {}, loop);
        c->ready.store(false, std::memory_order_relaxed);
        c->pendingFrames = frames;
        return c;
    };
    for (const PendingSong& ps : pend.songs) {
        auto clip = pending(ps.name, true, synth::RenderedFrames(ps.song));
        // The job gets its own shared copy of the song, because `pend` is gone when Load() returns
        // while a worker may still be rendering. Pitch and seed keep their defaults, as
        // RenderSong() takes neither.
        jobs.push_back({clip, nullptr, std::make_shared<const synth::Song>(ps.song)});
        Entry e;
        e.file = ps.file;
        e.clips.push_back(std::move(clip));
        added[ps.name] = std::move(e);
    }
    for (const PendingClip& pc : pend.clips) {
        Entry e;
        e.file = pc.file;
        auto recipe = std::make_shared<const synth::Recipe>(pc.recipe);
        const synth::Recipe& r = *recipe;
        if (r.variants.empty()) {
            auto clip = pending(pc.name, r.loop, synth::RenderedFrames(r));
            jobs.push_back({clip, recipe, nullptr, 1.0f, r.seed});
            e.clips.push_back(std::move(clip));
        } else {
            e.isSet = true;
            for (size_t i = 0; i < r.variants.size(); ++i) {
                auto clip = pending(pc.name + "#" + std::to_string(i + 1), r.loop, synth::RenderedFrames(r));
                // A variant is a pitch factor with its own seed: variants {0.9, 1.1} and seed 7
                // give one clip at 0.9 with seed 7 and one at 1.1 with seed 108.
                jobs.push_back({clip, recipe, nullptr, r.variants[i], r.seed + uint32_t(i) * 101u});
                e.clips.push_back(std::move(clip));
            }
        }
        added[pc.name] = std::move(e);
    }
}

// Sets may name other sets, in any order: each becomes an entry of `added`
// once all its members are there; a circle of sets is an error.
template <class Entry, class Existing>
bool ResolveSets(const Pending& pend, const Existing& existing, std::map<std::string, Entry, std::less<>>& added,
                 std::string* error) {
    // Goes over the unresolved sets until none is left. With A = [B] and B = [x], x being a clip,
    // the first pass skips A and adds B, and the second finds B and adds A.
    std::vector<const PendingSet*> open;
    for (const PendingSet& s : pend.sets) open.push_back(&s);
    while (!open.empty()) {
        size_t before = open.size();
        for (auto it = open.begin(); it != open.end();) {
            const PendingSet& s = **it;
            bool ready = true;
            Entry e;
            e.isSet = true;
            e.file = s.file;
            for (const std::string& m : s.members) {
                const Entry* src = nullptr;
                if (auto a = added.find(m); a != added.end()) src = &a->second;
                else if (auto b = existing.find(m); b != existing.end()) src = &b->second;
                if (!src) {
                    ready = false;
                    break;
                }
                // A member set is flattened into its clips. The pointers are copied, not the
                // sounds, and a clip named twice is in the list twice.
                e.clips.insert(e.clips.end(), src->clips.begin(), src->clips.end());
            }
            if (ready) {
                added[s.name] = std::move(e);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        // A pass that resolves nothing would repeat forever. Load() has checked that all members
        // exist, so what is left waits on a circle, if only a set naming itself.
        if (open.size() == before)
            return Fail(error, open.front()->file + ": set '" + open.front()->name + "': the sets name each other in a circle");
    }
    return true;
}

}  // namespace

bool SoundLibrary::Load(const std::vector<std::pair<std::string, json>>& docs, std::string* error) {
    Pending pend;
    // Starting from the current gains means documents without a mix leave them as they were.
    pend.master = masterGain_;
    pend.music = musicGain_;
    for (const auto& [file, doc] : docs)
        if (!ReadDocument(file, doc, entries_, pend, error)) return false;
    // Set members must exist before anything is synthesized.
    for (const PendingSet& s : pend.sets)
        for (const std::string& m : s.members)
            if (!pend.owner.count(m) && !entries_.count(m))
                return Fail(error, s.file + ": set '" + s.name + "': unknown clip or set '" + m + "'");

    // Every clip is made here; with background synthesis its samples come
    // later, from the workers.
    std::vector<SynthJob> jobs;
    std::map<std::string, Entry, std::less<>> added;
    MakeClips(pend, added, jobs);
    if (!background_) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const SynthJob& j : jobs) j.Run(nullptr);
        synthSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Counted before the sets are resolved, because sets hold the same clips again: a plain clip,
    // a recipe with 3 variants and a set of both make 4, not 8.
    size_t newClips = 0;
    for (auto& [name, e] : added) newClips += e.clips.size();
    // The last step that can refuse the load, so it comes before `entries_` and the gains change.
    if (!ResolveSets(pend, entries_, added, error)) return false;

    for (auto& [name, e] : added) entries_[name] = std::move(e);
    clipCount_ += newClips;
    masterGain_ = pend.master;
    musicGain_ = pend.music;
    // Started last, so a refused load leaves no workers behind. The jobs move in before Start(),
    // which puts threads on them at once; a load of sets alone needs no batch.
    if (background_ && !jobs.empty()) {
        auto batch = std::make_unique<Batch>();
        batch->jobs = std::move(jobs);
        batch->Start();
        batches_.push_back(std::move(batch));
    }
    return true;
}

ClipRef SoundLibrary::Get(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() || it->second.clips.empty() ? nullptr : it->second.clips.front();
}

std::span<const ClipRef> SoundLibrary::Set(std::string_view name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return {};
    // The span looks into the entry itself. It stays valid through later loads, as map nodes do
    // not move and Claim() keeps names from being replaced.
    return it->second.clips;
}

ClipRef SoundLibrary::Pick(std::string_view name, Random& rng) const {
    auto s = Set(name);
    if (s.empty()) return nullptr;
    return s[size_t(rng.Range(0, int(s.size())))];
}

std::vector<std::string> SoundLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, e] : entries_) out.push_back(name);
    return out;
}

}  // namespace eng
