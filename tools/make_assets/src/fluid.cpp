#include "fluid.h"

#include <fluidsynth.h>

#include <algorithm>
#include <stdexcept>

namespace assets {

namespace {

constexpr int kDrumChannel = 9;
constexpr size_t kChunk = 512;
constexpr size_t kMaxLength = 20 * kRate;

}  // namespace

struct FluidRenderer::State {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int sfont = -1;
};

FluidRenderer::FluidRenderer(const std::string& soundfont) : s_(std::make_unique<State>())
{
    // Quiet the library's info chatter; errors still reach stderr.
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    s_->settings = new_fluid_settings();
    if (!s_->settings)
        throw std::runtime_error("fluidsynth: cannot create settings");
    fluid_settings_setnum(s_->settings, "synth.sample-rate", kRate);
    fluid_settings_setnum(s_->settings, "synth.gain", 0.5);
    fluid_settings_setint(s_->settings, "synth.polyphony", 256);
    // One thread, so voice mixing order (and the float sums) never vary between runs.
    fluid_settings_setint(s_->settings, "synth.cpu-cores", 1);
    fluid_settings_setint(s_->settings, "synth.reverb.active", 1);
    // Chorus would only smear the notes; the loops get their width from reverb.
    fluid_settings_setint(s_->settings, "synth.chorus.active", 0);
    fluid_settings_setint(s_->settings, "synth.lock-memory", 0);
    s_->synth = new_fluid_synth(s_->settings);
    if (!s_->synth)
        throw std::runtime_error("fluidsynth: cannot create synth");
    s_->sfont = fluid_synth_sfload(s_->synth, soundfont.c_str(), 1);
    if (s_->sfont == FLUID_FAILED)
        throw std::runtime_error(soundfont + ": cannot load soundfont");
}

FluidRenderer::~FluidRenderer()
{
    if (s_->synth)
        delete_fluid_synth(s_->synth);
    if (s_->settings)
        delete_fluid_settings(s_->settings);
}

std::string FluidRenderer::preset_name(int bank, int program) const
{
    fluid_sfont_t* sf = fluid_synth_get_sfont_by_id(s_->synth, s_->sfont);
    fluid_preset_t* p = sf ? fluid_sfont_get_preset(sf, bank, program) : nullptr;
    const char* name = p ? fluid_preset_get_name(p) : nullptr;
    return name ? name : "?";
}

namespace {

// A synth of its own for one render, borrowing the already loaded soundfont. A reset synth
// is not enough: voice objects and the reverb carry tiny traces of earlier notes.
class FreshSynth {
public:
    FreshSynth(fluid_settings_t* settings, fluid_sfont_t* sfont) : sfont_(sfont)
    {
        synth_ = new_fluid_synth(settings);
        if (!synth_)
            throw std::runtime_error("fluidsynth: cannot create synth");
        id_ = fluid_synth_add_sfont(synth_, sfont_);
        if (id_ == FLUID_FAILED) {
            delete_fluid_synth(synth_);
            throw std::runtime_error("fluidsynth: cannot share the soundfont");
        }
    }
    ~FreshSynth()
    {
        // Hand the soundfont back first, or deleting the synth would free it. Its channels
        // then complain they lost their presets, which is expected here.
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_synth_remove_sfont(synth_, sfont_);
        fluid_set_log_function(FLUID_WARN, fluid_default_log_function, nullptr);
        delete_fluid_synth(synth_);
    }
    FreshSynth(const FreshSynth&) = delete;
    FreshSynth& operator=(const FreshSynth&) = delete;
    fluid_synth_t* get() const { return synth_; }
    int id() const { return id_; }

private:
    fluid_sfont_t* sfont_;
    fluid_synth_t* synth_ = nullptr;
    int id_ = -1;
};

}  // namespace

Signal FluidRenderer::render(const FluidNote& note)
{
    fluid_sfont_t* sfont = fluid_synth_get_sfont_by_id(s_->synth, s_->sfont);
    if (!sfont)
        throw std::runtime_error("fluidsynth: soundfont went missing");
    FreshSynth fresh(s_->settings, sfont);
    fluid_synth_t* synth = fresh.get();
    fluid_synth_set_reverb_group_roomsize(synth, -1, 0.55);
    fluid_synth_set_reverb_group_damp(synth, -1, 0.45);
    fluid_synth_set_reverb_group_width(synth, -1, 1.0);
    fluid_synth_set_reverb_group_level(synth, -1, 0.7);

    const int chan = note.drums ? kDrumChannel : 0;
    const int bank = note.drums ? 128 : 0;
    const int program = note.drums ? 0 : note.program;
    if (fluid_synth_program_select(synth, chan, fresh.id(), bank, program) != FLUID_OK)
        throw std::runtime_error("fluidsynth: no preset " + std::to_string(bank) + ":" + std::to_string(program));
    fluid_synth_set_interp_method(synth, chan, FLUID_INTERP_HIGHEST);
    fluid_synth_cc(synth, chan, 91, note.reverb);
    fluid_synth_cc(synth, chan, 93, 0);
    fluid_synth_noteon(synth, chan, note.key, note.velocity);

    Signal out;
    std::vector<float> left(kChunk), right(kChunk);
    bool released = false;
    size_t silent_since = 0;
    const size_t tail = note.reverb > 0 ? ms_to_samples(2500) : ms_to_samples(20);
    for (size_t at = 0;;) {
        if (!released && at >= note.hold) {
            fluid_synth_noteoff(synth, chan, note.key);
            released = true;
        }
        size_t n = kChunk;
        if (!released)
            n = std::min(n, note.hold - at);
        if (note.length)
            n = std::min(n, note.length - at);
        if (n == 0) {
            if (note.length && at >= note.length)
                break;
            continue;
        }
        fluid_synth_write_float(synth, static_cast<int>(n), left.data(), 0, 1, right.data(), 0, 1);
        for (size_t i = 0; i < n; ++i)
            out.push_back(0.5f * (left[i] + right[i]));
        at += n;
        if (note.length) {
            if (at >= note.length)
                break;
            continue;
        }
        if (released && fluid_synth_get_active_voice_count(synth) == 0) {
            if (!silent_since)
                silent_since = at;
            if (at - silent_since >= tail)
                break;
        }
        if (at >= kMaxLength)
            break;
    }
    return out;
}

}  // namespace assets
