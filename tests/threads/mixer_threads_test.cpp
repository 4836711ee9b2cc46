// The mixer and its queue on two threads, as the app runs them: the frame sends commands
// (through the audio engine, or through audio players) and reads reports, while the audio
// callback mixes block after block. Built with ThreadSanitizer by scripts/test, so a race on
// the queue or the reports fails it; the checks here make sure what comes back stays true:
// a report never runs ahead of the commands sent, positions stay inside their clips, ends and
// stops read as the rules say, and no player is left reading playing on a voice that is not.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/mixer.h"
#include "support/fixture.h"

namespace lk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRun = std::chrono::milliseconds(1000);

ClipPtr level_clip(double seconds, int16_t level)
{
    auto c = std::make_shared<Clip>();
    c->name = "level";
    c->samples.assign(static_cast<size_t>(seconds * 48000), level);
    return c;
}

// The audio callback: mixes 256-frame blocks until told to stop, faster than a device would
// (more interleavings), and checks that what it makes is sound.
class Callback {
public:
    explicit Callback(Mixer& mixer)
        : thread_([this, &mixer] {
              std::vector<float> out(2 * 256);
              while (!stop_.load(std::memory_order_relaxed)) {
                  if (late_.load(std::memory_order_relaxed)) {
                      std::this_thread::sleep_for(std::chrono::microseconds(50));
                      continue;
                  }
                  mixer.mix(out.data(), 256);
                  for (float s : out)
                      if (!(std::fabs(s) <= 1.0f))
                          bad_.store(true, std::memory_order_relaxed);
                  blocks_.fetch_add(1, std::memory_order_relaxed);
                  if (blocks_.load(std::memory_order_relaxed) % 8 == 0)
                      std::this_thread::yield();
              }
          })
    {
    }
    ~Callback() { join(); }
    void join()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    // A device running late: no callback until on_time(). A storm of commands from the frame
    // meanwhile fills the queue for sure (at most one mix already under way takes some).
    void late() { late_.store(true, std::memory_order_relaxed); }
    void on_time() { late_.store(false, std::memory_order_relaxed); }
    uint64_t blocks() const { return blocks_.load(std::memory_order_relaxed); }
    bool bad_samples() const { return bad_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> late_{false};
    std::atomic<bool> bad_{false};
    std::atomic<uint64_t> blocks_{0};
    std::thread thread_;
};

// The engine's commands and the mixer's reports, checked against what was sent. Bursts of
// more commands than the queue holds make commands wait in the engine while the callback runs.
TEST(MixerThreads, ReportsFollowTheCommandsSentWhileTheCallbackMixes)
{
    AudioEngine engine;
    const std::vector<ClipPtr> clips = {level_clip(0.02, 3000), level_clip(0.1, 2000), level_clip(0.5, 1000)};
    std::vector<MixClip> views;
    for (const ClipPtr& c : clips)
        views.push_back(engine.view(c));

    struct Model {
        int voice = -1;
        uint32_t sent = 0;  // the last command's number
        uint32_t seen = 0;  // the last report's
        enum class Last { none, play, stop, seek } last = Last::none;
        bool loop = false;
        uint32_t length = 0;
        uint32_t seek = 0;
        uint32_t position = 0;  // as last reported for `seen`
        bool playing = false;
    };
    std::vector<Model> voices(24);
    for (Model& m : voices)
        m.voice = engine.acquire_voice();
    const int filler = engine.acquire_voice();

    std::mt19937 rng(7);
    auto roll = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    std::vector<std::string> faults;
    auto fault = [&](const Model& m, const std::string& what) {
        if (faults.size() < 20)
            faults.push_back("voice " + std::to_string(m.voice) + ": " + what);
    };

    Callback callback(engine.mixer());
    uint64_t frames = 0, bursts = 0;
    const auto until = Clock::now() + kRun;
    while (Clock::now() < until) {
        ++frames;
        if (roll(100) == 0) {
            // A storm first: the frame's own commands then find the queue full.
            ++bursts;
            callback.late();
            MixCommand v;
            v.type = MixCommand::Type::volume;
            for (size_t i = 0; i < 2 * Mixer::kQueue; ++i)
                engine.send(filler, v);
        }
        // This frame's commands.
        for (uint32_t n = 1 + roll(6); n > 0; --n) {
            Model& m = voices[roll(static_cast<uint32_t>(voices.size()))];
            MixCommand c;
            const uint32_t kind = roll(10);
            if (kind < 5) {
                const MixClip& clip = views[roll(static_cast<uint32_t>(views.size()))];
                c.type = MixCommand::Type::play;
                c.clip = clip;
                c.loop = roll(3) == 0;
                c.position = roll(2) ? 0.0 : static_cast<double>(roll(clip.frames));
                c.volume = 0.25f;
                if (roll(4) == 0)
                    c.sync_voice = voices[roll(static_cast<uint32_t>(voices.size()))].voice;
                m.last = Model::Last::play;
                m.loop = c.loop;
                m.length = clip.frames;
            } else if (kind < 7) {
                c.type = MixCommand::Type::stop;
                m.last = Model::Last::stop;
            } else if (kind < 8 && m.last == Model::Last::play) {
                c.type = MixCommand::Type::seek;
                m.seek = roll(m.length + 1);
                c.position = m.seek;
                m.last = Model::Last::seek;
            } else {
                c.type = MixCommand::Type::volume;
                c.volume = roll(2) ? 0.1f : 0.3f;
            }
            m.sent = engine.send(m.voice, c);
        }
        engine.flush();  // as every player does at its frame
        callback.on_time();

        // What came back.
        for (Model& m : voices) {
            const VoiceReport r = engine.mixer().report(m.voice);
            if (r.seq > m.sent)
                fault(m, "report " + std::to_string(r.seq) + " ahead of command " + std::to_string(m.sent));
            if (r.seq < m.seen)
                fault(m, "report went back from " + std::to_string(m.seen) + " to " + std::to_string(r.seq));
            if (r.seq == m.sent && m.last != Model::Last::none) {
                if (m.last == Model::Last::stop && (r.playing || r.position != 0))
                    fault(m, "reads playing or away from 0 after a stop");
                if (m.last != Model::Last::stop && r.position > m.length)
                    fault(m, "position " + std::to_string(r.position) + " past its clip's " + std::to_string(m.length));
                if (m.last == Model::Last::play && !r.playing && r.position != m.length)
                    fault(m, "not playing at " + std::to_string(r.position) + " before its clip's end");
                if (m.loop && m.last == Model::Last::play && !r.playing)
                    fault(m, "a loop stopped by itself");
                if (m.last == Model::Last::play && !m.loop && r.seq == m.seen && m.playing && r.position < m.position)
                    fault(m, "went back from " + std::to_string(m.position) + " to " + std::to_string(r.position));
            }
            m.seen = r.seq;
            m.position = r.position;
            m.playing = r.playing;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    callback.join();
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
    EXPECT_FALSE(callback.bad_samples());
    // Everything sent was carried out once the callback had the last word.
    while (!engine.flush()) {
        std::vector<float> out(2 * 256);
        engine.mixer().mix(out.data(), 256);
    }
    std::vector<float> out(2 * 256);
    engine.mixer().mix(out.data(), 256);
    for (const Model& m : voices)
        EXPECT_EQ(engine.mixer().report(m.voice).seq, m.sent) << "voice " << m.voice;
    EXPECT_GT(callback.blocks(), 100u);
    EXPECT_GT(bursts, 0u);
    EXPECT_GT(engine.held_commands(), 0u);
    RecordProperty("frames", std::to_string(frames));
}

// Audio players driven from the frame as behaviours drive them, the callback mixing: each
// player's position stays inside its clip, an idle one rests where the rules put it, and once
// the touches end every key runs out and every loop keeps going.
class PlayerThreads : public test::AppFixture {};

TEST_F(PlayerThreads, PlayersStayTrueToTheirVoicesWhileTheCallbackMixes)
{
    use_mixer();
    std::string objects;
    constexpr int kPlayers = 10;
    for (int i = 0; i < kPlayers; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) +
                   R"(", "components": [{"kind": "AudioPlayer"}]})";
    scene(R"({"scene": "A", "objects": [)" + objects + "]}");
    start();
    std::vector<AudioPlayer*> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(&get<AudioPlayer>("P" + std::to_string(i)));
        players.back()->set_clip(level_clip(0.02 + 0.03 * i, 1000));
    }
    std::vector<float> seeks(kPlayers, 0);

    std::mt19937 rng(11);
    auto roll = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    std::vector<std::string> faults;
    auto check = [&](int i) {
        const AudioPlayer& p = *players[static_cast<size_t>(i)];
        const float len = p.clip()->length(), pos = p.position();
        if (!(pos >= 0 && pos <= len + 1e-6f) && faults.size() < 20)
            faults.push_back("P" + std::to_string(i) + " at " + std::to_string(pos) + " outside its clip");
        if (!p.playing() && pos != 0 && std::fabs(pos - len) > 1e-6f &&
            std::fabs(pos - seeks[static_cast<size_t>(i)]) > 1e-4f && faults.size() < 20)
            faults.push_back("P" + std::to_string(i) + " idle at " + std::to_string(pos));
    };

    Callback callback(mixer->mixer());
    uint64_t n = 0;
    const auto until = Clock::now() + kRun;
    while (Clock::now() < until) {
        if (roll(60) == 0) {
            // A storm (a script calling in a loop): the frame's other commands find the queue full.
            callback.late();
            AudioPlayer& p = *players[roll(kPlayers)];
            for (size_t j = 0; j < 2 * Mixer::kQueue; ++j)
                p.set_volume(j % 2 ? 0.5f : 0.4f);
        }
        for (uint32_t k = 1 + roll(4); k > 0; --k) {
            const auto i = roll(kPlayers);
            AudioPlayer& p = *players[i];
            switch (roll(10)) {
            case 0:
            case 1:
            case 2:
            case 3: p.play(); break;
            case 4: p.play_with(*players[roll(kPlayers)]); break;
            case 5:
            case 6: p.stop(); break;
            case 7:
                if (p.playing()) {
                    seeks[i] = p.clip()->length() * static_cast<float>(roll(100)) / 100;
                    p.set_position(seeks[i]);
                }
                break;
            case 8: p.set_loop(!p.loop()); break;
            default: p.set_volume(static_cast<float>(roll(10)) / 10); break;
            }
        }
        app->frame(static_cast<double>(++n) / 60);
        callback.on_time();
        for (int i = 0; i < kPlayers; ++i)
            check(i);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // The touches end: keys run out, loops go on, on the callback's own time.
    std::vector<float> loop_positions(kPlayers, -1);
    for (int i = 0; i < kPlayers; ++i)
        if (players[static_cast<size_t>(i)]->loop())
            players[static_cast<size_t>(i)]->play();
    bool settled = false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!settled && Clock::now() < deadline) {
        app->frame(static_cast<double>(++n) / 60);
        settled = true;
        for (int i = 0; i < kPlayers; ++i) {
            check(i);
            const AudioPlayer& p = *players[static_cast<size_t>(i)];
            if (p.loop()) {
                // A loop must be seen moving, not merely reading playing.
                if (!p.playing() || p.position() == loop_positions[static_cast<size_t>(i)])
                    settled = false;
                if (loop_positions[static_cast<size_t>(i)] < 0 || p.position() != loop_positions[static_cast<size_t>(i)])
                    loop_positions[static_cast<size_t>(i)] = p.position();
            } else if (p.playing()) {
                settled = false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    callback.join();
    for (const std::string& f : faults)
        ADD_FAILURE() << f;
    EXPECT_TRUE(settled) << "a key reads playing or a loop stands still after the touches ended";
    EXPECT_FALSE(callback.bad_samples());
    EXPECT_GT(mixer->held_commands(), 0u);
}

}  // namespace
}  // namespace lk
