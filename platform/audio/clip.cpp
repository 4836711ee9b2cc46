#include "platform/audio/clip.h"

#include <algorithm>
#include <functional>

#include "platform/audio/decode_queue.h"
#include "platform/audio/resample.h"
#include "platform/core/data_files.h"
#include "platform/core/errors.h"

namespace lk {

Clip& Clip::operator=(const Clip& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    sample_rate = other.sample_rate;
    channels = other.channels;
    samples = other.samples;
    state_.store(other.state_.load(std::memory_order_acquire), std::memory_order_release);
    declared_frames_ = other.declared_frames_;
    error_ = other.error_;
    return *this;
}

Clip& Clip::operator=(Clip&& other) noexcept
{
    if (this == &other)
        return *this;
    name = std::move(other.name);
    sample_rate = other.sample_rate;
    channels = other.channels;
    samples = std::move(other.samples);
    state_.store(other.state_.load(std::memory_order_acquire), std::memory_order_release);
    declared_frames_ = other.declared_frames_;
    error_ = std::move(other.error_);
    return *this;
}

std::shared_ptr<const Clip> Clip::silence(std::string name, double seconds, int rate)
{
    auto c = std::make_shared<Clip>();
    c->name = std::move(name);
    c->sample_rate = rate;
    c->channels = 1;
    c->samples.assign(static_cast<size_t>(seconds * rate + 0.5), 0);
    return c;
}

std::shared_ptr<Clip> Clip::pending(std::string name, int rate, int channels, size_t frames)
{
    auto c = std::make_shared<Clip>();
    c->name = std::move(name);
    c->sample_rate = rate;
    c->channels = channels;
    c->declared_frames_ = frames;
    c->state_.store(State::pending, std::memory_order_relaxed);
    return c;
}

void Clip::fill(std::vector<int16_t> decoded)
{
    samples = std::move(decoded);
    state_.store(State::ready, std::memory_order_release);
}

void Clip::fail(std::string why)
{
    error_ = std::move(why);
    state_.store(State::failed, std::memory_order_release);
}

std::span<char> OggArena::get()
{
    if (!bytes_)
        bytes_.reset(new char[kOggArenaBytes]);
    return {bytes_.get(), kOggArenaBytes};
}

ClipLibrary::ClipLibrary(std::string assets_dir) : dir_(std::move(assets_dir)), queue_(std::make_unique<DecodeQueue>())
{
    add_decoder("wav", decode_wav);
    add_decoder("ogg", decode_ogg);
}

ClipLibrary::~ClipLibrary() = default;

void ClipLibrary::add_decoder(const std::string& extension, ClipDecoder decoder)
{
    decoders_[extension] = std::move(decoder);
}

ClipPtr ClipLibrary::load(const std::string& name)
{
    if (auto it = cache_.find(name); it != cache_.end())
        return it->second;
    const std::string path = dir_ + "/" + name;
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto dec = decoders_.find(ext);
    if (dec == decoders_.end())
        throw LoadError(path + ": no decoder for '." + ext + "' clips");
    std::shared_ptr<Clip> clip;
    try {
        clip = load_file(name, path, dec->second);
    } catch (const LoadError& e) {
        if (!damaged_silent_)
            throw;
        // Known by name only: no length, nothing to decode.
        clip = Clip::pending(name, output_rate_ > 0 ? output_rate_ : 48000, 1, 0);
        clip->fail(e.what());
    }
    cache_[name] = clip;
    return clip;
}

std::shared_ptr<Clip> ClipLibrary::load_file(const std::string& name, const std::string& path, const ClipDecoder& decoder)
{
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::shared_ptr<Clip> clip;
    if (const auto c = coming_.find(name); deferred_ && c != coming_.end()) {
        const int rate = output_rate_ > 0 ? output_rate_ : c->second.sample_rate;
        clip = Clip::pending(name, rate, c->second.channels,
                             frames_at_rate(static_cast<size_t>(c->second.frames), c->second.sample_rate, rate));
        queue_->push(clip, path, DecodeQueue::kLastTier, true);
    } else if (deferred_ && ext == "ogg") {
        // The check at load refuses a bad file by name; the bytes are read again when the
        // clip is decoded, so the files are not all held at once.
        const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_ogg_bytes);
        const OggVorbisInfo info = check_at_load_ ? check_ogg_vorbis(bytes, path) : probe_ogg_vorbis(bytes, path);
        const int rate = output_rate_ > 0 ? output_rate_ : info.sample_rate;
        clip = Clip::pending(name, rate, info.channels,
                             frames_at_rate(static_cast<size_t>(info.frames), info.sample_rate, rate));
        queue_->push(clip, path);
    } else {
        Clip decoded = decoder(path);
        to_output_rate(decoded);
        clip = std::make_shared<Clip>(std::move(decoded));
        clip->name = name;
    }
    return clip;
}

void ClipLibrary::to_output_rate(Clip& clip) const
{
    if (output_rate_ <= 0 || clip.sample_rate == output_rate_)
        return;
    clip.samples = resample(clip.samples, clip.channels, clip.sample_rate, output_rate_);
    clip.sample_rate = output_rate_;
}

void ClipLibrary::decode_job(std::shared_ptr<Clip> slot, const std::string& path, OggArena& arena)
{
    try {
        const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_ogg_bytes);
        Clip decoded = decode_ogg_bytes(bytes, path, arena.get());
        to_output_rate(decoded);
        if (decoded.channels != slot->channels || decoded.sample_rate != slot->sample_rate ||
            decoded.frames() != slot->frames())
            throw LoadError(path + ": changed after it was checked");
        slot->fill(std::move(decoded.samples));
    } catch (const std::exception& e) {
        slot->fail(e.what());
    }
}

bool ClipLibrary::decode_next(OggArena& arena, bool wait)
{
    std::optional<DecodeQueue::Job> job = wait ? queue_->wait_next() : queue_->next();
    if (!job)
        return false;
    decode_job(job->clip, job->path, arena);
    queue_->done(*job);
    return true;
}

void ClipLibrary::expect(const std::string& name, Coming figures) { coming_[name] = figures; }

bool ClipLibrary::arrived(const std::string& name)
{
    const auto c = coming_.find(name);
    if (c == coming_.end())
        return false;
    const Coming want = c->second;
    coming_.erase(c);
    const auto slot = cache_.find(name);
    if (slot == cache_.end())
        return true;  // not loaded yet: load() finds the file
    const std::string path = dir_ + "/" + name;
    try {
        const std::vector<uint8_t> bytes = read_clip_file(path, ClipLimits::max_ogg_bytes);
        const OggVorbisInfo info = check_at_load_ ? check_ogg_vorbis(bytes, path) : probe_ogg_vorbis(bytes, path);
        if (info.sample_rate != want.sample_rate || info.channels != want.channels || info.frames != want.frames)
            throw LoadError(path + ": not the clip the site's list describes (" + std::to_string(info.channels) + " ch, " +
                            std::to_string(info.sample_rate) + " Hz, " + std::to_string(info.frames) + " frames)");
        queue_->release(*slot->second);
    } catch (const std::exception& e) {
        if (std::optional<DecodeQueue::Job> job = queue_->drop(*slot->second))
            job->clip->fail(e.what());
    }
    return true;
}

void ClipLibrary::need(const Clip& clip)
{
    if (!clip.ready() && !clip.failed()) {
        if (!finish_when_needed_ || coming(clip.name)) {
            queue_->to_front(clip);
            return;
        }
        if (std::optional<DecodeQueue::Job> job = queue_->take(clip)) {
            decode_job(job->clip, job->path, main_arena_);
            queue_->done(*job);
        }
    }
}

void ClipLibrary::finish_all()
{
    while (decode_next(main_arena_, false)) {
    }
    queue_->wait_workers();
}

std::vector<std::string> ClipLibrary::take_failures()
{
    std::vector<std::string> out;
    for (auto& [name, clip] : cache_)
        if (clip->failed() && reported_.insert(name).second)
            out.push_back(clip->error() + "; the clip stays silent");
    return out;
}

std::vector<uint8_t> read_clip_file(const std::string& path, size_t max_bytes)
{
    FileBytes file = data_files().read(path, max_bytes);
    switch (file.fault) {
    case ReadFault::none: return std::move(file.bytes);
    case ReadFault::missing: throw LoadError(path + ": cannot open clip file");
    case ReadFault::folder: throw LoadError(path + ": is a folder, not a clip file");
    case ReadFault::not_regular: throw LoadError(path + ": not a regular file");
    case ReadFault::too_large:
        throw LoadError(path + ": clip file too large (" + std::to_string(file.size) + " bytes, at most " +
                        std::to_string(max_bytes) + ")");
    case ReadFault::unreadable: throw LoadError(path + ": cannot read clip file");
    case ReadFault::changed: throw LoadError(path + ": clip file changed while it was read");
    }
    throw LoadError(path + ": cannot read clip file");
}

}  // namespace lk
