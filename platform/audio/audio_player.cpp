#include "platform/audio/audio_player.h"

#include <algorithm>
#include <cmath>

namespace lk {

void AudioPlayer::set_clip(ClipPtr clip)
{
    clip_ = std::move(clip);
    playing_ = false;
    position_ = cue_ = 0;
}

void AudioPlayer::play()
{
    if (!clip_)
        return;
    position_ = cue_;
    cue_ = 0;
    playing_ = true;
    ++starts_;
}

void AudioPlayer::stop()
{
    playing_ = false;
    position_ = cue_ = 0;
}

void AudioPlayer::set_position(float seconds)
{
    const double len = clip_ ? clip_->length() : 0.0;
    const double p = std::clamp(static_cast<double>(seconds), 0.0, len);
    position_ = p;
    cue_ = p;
}

void AudioPlayer::tick(double dt)
{
    if (!playing_ || !clip_)
        return;
    const double len = clip_->length();
    position_ += dt;
    if (position_ < len)
        return;
    if (loop && len > 0) {
        position_ = std::fmod(position_, len);
    } else {
        playing_ = false;
        position_ = len;
        cue_ = 0;
    }
}

}  // namespace lk
