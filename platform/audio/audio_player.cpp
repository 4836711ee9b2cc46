#include "platform/audio/audio_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/audio/audio_engine.h"
#include "platform/core/app.h"

namespace lk {

AudioPlayer::~AudioPlayer()
{
    if (engine_ && voice_ >= 0)
        engine_->release_voice(voice_);
}

bool AudioPlayer::attach()
{
    if (!looked_up_) {
        looked_up_ = true;
        engine_ = app().service<AudioEngine>();
        if (engine_) {
            voice_ = engine_->acquire_voice();
            if (voice_ < 0) {
                app().diagnostic("no free mixer voice for " + object().path() + "; it stays silent");
                engine_ = nullptr;
            }
        }
    }
    return engine_ != nullptr;
}

float AudioPlayer::gain() const
{
    const float own = volume_ * share_;
    if (!engine_)
        return own;
    return own * engine_->master() * (own_listener_volume_ ? 1.0f : engine_->listener_volume());
}

void AudioPlayer::set_own_listener_volume(bool own)
{
    if (own_listener_volume_ == own)
        return;
    own_listener_volume_ = own;
    set_volume(volume_);
}

void AudioPlayer::set_share(float share)
{
    share = share < 0 ? 0 : (share > 1 ? 1 : share);
    if (share == share_)
        return;
    share_ = share;
    set_volume(volume_);
}

void AudioPlayer::send_play(int sync_voice)
{
    if (!attach())
        return;
    master_seen_ = engine_->master_changes();
    MixCommand c;
    c.type = MixCommand::Type::play;
    c.sync_voice = sync_voice;
    c.clip = engine_->view(clip_);
    c.position = position_ * clip_->sample_rate;
    c.volume = gain();
    c.loop = loop_;
    last_seq_ = engine_->send(voice_, c);
}

void AudioPlayer::start_voice(int sync_voice)
{
    waiting_ = false;
    if (!attach()) {
        playing_ = playing_ && !clip_->failed();
        return;
    }
    file_coming_ = false;
    if (!clip_->ready()) {
        if (auto* library = app().service<ClipLibrary>()) {
            file_coming_ = library->coming(clip_->name);
            library->need(*clip_);
            for (const std::string& line : library->take_failures())
                app().diagnostic(line);
        }
    }
    if (clip_->ready()) {
        send_play(sync_voice);
    } else if (!clip_->failed()) {
        waiting_ = true;
        waiting_sync_ = sync_voice;
        waited_ = 0;
    } else {
        playing_ = false;  // a clip that cannot be read does not play, not even silently
    }
}

void AudioPlayer::send_stop()
{
    if (!attach())
        return;
    MixCommand c;
    c.type = MixCommand::Type::stop;
    last_seq_ = engine_->send(voice_, c);
}

void AudioPlayer::set_clip(ClipPtr clip)
{
    const bool was_playing = playing_;
    clip_ = std::move(clip);
    playing_ = false;
    position_ = cue_ = 0;
    if (was_playing && !std::exchange(waiting_, false))
        send_stop();
}

void AudioPlayer::play()
{
    if (!clip_)
        return;
    position_ = cue_;
    cue_ = 0;
    playing_ = true;
    ++starts_;
    start_voice(-1);
}

void AudioPlayer::play_with(const AudioPlayer& leader)
{
    if (!clip_)
        return;
    if (!leader.playing_ || !leader.clip_ || &leader == this) {
        play();
        return;
    }
    // Our own view first (exact without a mixer); the mixer then takes the leader's own.
    const double len = clip_->length();
    const double p = leader.position_;
    position_ = loop_ && len > 0 ? std::fmod(p, len) : std::min(p, len);
    cue_ = 0;
    playing_ = true;
    ++starts_;
    const bool same_mixer = attach() && leader.engine_ == engine_ && leader.voice_ >= 0;
    start_voice(same_mixer ? leader.voice_ : -1);
}

void AudioPlayer::stop()
{
    const bool was_playing = playing_;
    playing_ = false;
    position_ = cue_ = 0;
    if (was_playing && !std::exchange(waiting_, false))
        send_stop();
}

void AudioPlayer::set_position(float seconds)
{
    const double len = clip_ ? clip_->length() : 0.0;
    const double p = std::clamp(static_cast<double>(seconds), 0.0, len);
    position_ = p;
    cue_ = p;
    if (playing_ && !waiting_ && voiced() && attach()) {
        MixCommand c;
        c.type = MixCommand::Type::seek;
        c.position = p * clip_->sample_rate;
        last_seq_ = engine_->send(voice_, c);
    }
}

void AudioPlayer::set_loop(bool on)
{
    loop_ = on;
    if (playing_ && !waiting_ && voiced() && attach()) {
        MixCommand c;
        c.type = MixCommand::Type::loop;
        c.loop = on;
        last_seq_ = engine_->send(voice_, c);
    }
}

void AudioPlayer::set_volume(float v)
{
    volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (looked_up_ && engine_) {
        master_seen_ = engine_->master_changes();
        MixCommand c;
        c.type = MixCommand::Type::volume;
        c.volume = gain();
        last_seq_ = engine_->send(voice_, c);
    }
}

void AudioPlayer::tick(double dt)
{
    // Commands that found the mixer's queue full go out now, ours or another player's.
    if (engine_)
        engine_->flush();
    if (!clip_)
        return;
    if (waiting_) {
        // The voice starts once the clip is ready; until then the position holds at the cue.
        // A note played while its clip's file was still to come (a page downloading it) would
        // sound long after its finger: after a moment it is dropped. A loop starts whenever
        // its clip is in, and a clip only being decoded is waited for.
        waited_ += dt;
        if (file_coming_ && !loop_ && waited_ > kLongestWait && !clip_->ready()) {
            waiting_ = playing_ = false;
            return;
        }
        if (clip_->ready())
            send_play(waiting_sync_);
        if (clip_->ready() || clip_->failed())
            waiting_ = false;
        if (clip_->failed())
            playing_ = false;
        if (waiting_ || clip_->ready())
            return;
    }
    if (voiced()) {
        // While stopped, our own state is the truth; while playing, the mixer's report for
        // our latest command is (an older one says nothing about the newest).
        if (!playing_)
            return;
        if (master_seen_ != engine_->master_changes())
            set_volume(volume_);  // the master changed while we sound
        const VoiceReport r = engine_->mixer().report(voice_);
        if (r.seq != last_seq_)
            return;
        playing_ = r.playing;
        position_ = static_cast<double>(r.position) / clip_->sample_rate;
        if (!playing_ && r.position >= clip_->frames())
            cue_ = 0;
        return;
    }
    if (!playing_)
        return;
    if (clip_->failed()) {
        playing_ = false;
        return;
    }
    const double len = clip_->length();
    position_ += dt;
    if (position_ < len)
        return;
    if (loop_ && len > 0) {
        position_ = std::fmod(position_, len);
    } else {
        playing_ = false;
        position_ = len;
        cue_ = 0;
    }
}

}  // namespace lk
