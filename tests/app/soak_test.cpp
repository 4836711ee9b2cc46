// A random session on the shipped app: taps, slides, clicks on every control, picks, slider
// moves, mode changes, loads, the back key and waits, on the virtual clock with the real
// mixer. After every step nothing may be left stuck: no key shows playing without a voice
// that moves, the lock is off unless a run is alive, the loop count is the loop pads that
// sound, the backing track runs exactly while loops are counted, and a take's playback ends.
//
// Short here; LK_SOAK_STEPS and LK_SOAK_SEED make it as long as wanted (scripts/soak).
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "app/autoplay/autoplay.h"
#include "app/playing/pad.h"
#include "app/recording/state/record_state.h"
#include "platform/core/scene.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

class Session {
public:
    explicit Session(uint64_t seed) : rng_(seed) { restart(); }

    // One random step; returns the command it ran, for the failure message.
    std::string step()
    {
        std::vector<SceneObject*> buttons, pads, drops, sliders;
        app().scene()->for_each_object([&](SceneObject& o) {
            if (!o.active_in_hierarchy())
                return;
            if (o.get<Button>())
                buttons.push_back(&o);
            if (o.get<Pad>())
                pads.push_back(&o);
            if (o.get<Dropdown>())
                drops.push_back(&o);
            if (o.get<Slider>())
                sliders.push_back(&o);
        });
        auto pick = [&](const std::vector<SceneObject*>& from) { return from[uniform(from.size())]; };
        std::ostringstream cmd;
        const int roll = static_cast<int>(uniform(100));
        if (roll < 30 && !pads.empty()) {
            cmd << "tap " << pick(pads)->path();
        } else if (roll < 40 && !pads.empty()) {
            cmd << "slide";
            for (size_t n = 2 + uniform(5); n > 0; --n)
                cmd << ' ' << pick(pads)->path();
        } else if (roll < 62 && !buttons.empty()) {
            cmd << (uniform(2) ? "tap " : "click ") << pick(buttons)->path();
        } else if (roll < 67 && !drops.empty()) {
            SceneObject* d = pick(drops);
            cmd << "select " << d->path() << ' ' << uniform(d->get<Dropdown>()->options.size() + 1);
        } else if (roll < 71 && !sliders.empty()) {
            cmd << "set " << pick(sliders)->path() << ' ' << static_cast<double>(uniform(101)) / 100.0;
        } else if (roll < 73) {
            cmd << "load " << uniform(3);
        } else if (roll < 74) {
            cmd << "key back";
        } else if (roll < 87) {
            cmd << "frames " << 1 + uniform(6);
        } else {
            cmd << "wait " << static_cast<double>(uniform(300)) / 100.0;
        }
        const std::string line = cmd.str();
        if (!app_->driver().execute(line) || quit_.str().find("quit") != std::string::npos)
            restart();  // the back key left the app: a child opens it again
        else
            app_->driver().execute("frames 1");  // let the step's effects show
        quit_.str("");
        return line;
    }

    // What is stuck now, or "".
    std::string fault()
    {
        std::ostringstream f;
        App& a = app();
        const double now = a.realtime();
        int sounding_loops = 0;
        std::map<const Pad*, Seen> seen;
        a.scene()->for_each_object([&](SceneObject& o) {
            Pad* pad = o.get<Pad>();
            if (!pad)
                return;
            const AudioPlayer& player = o.require<AudioPlayer>();
            const bool shows_down = o.require<Image>().color == pad->DownColor && !(pad->DownColor == pad->UpColor);
            if (pad->Loop && player.playing())
                ++sounding_loops;
            // A key a demo plays shows pressed while the demo's clip sounds it.
            if (shows_down && !player.playing() && !pad->lit)
                f << o.path() << " shows pressed with nothing playing; ";
            if (player.playing()) {
                const Seen now_seen{player.position(), player.starts(), now};
                if (auto it = seen_.find(pad); it != seen_.end() && now - it->second.at > 0.05 &&
                                               it->second.starts == now_seen.starts &&
                                               it->second.position == now_seen.position)
                    f << o.path() << " reads playing but its voice stands still at " << player.position() << "; ";
                seen[pad] = now_seen;
            }
        });
        seen_ = std::move(seen);
        const auto& lock = a.shared<AutoPlayShared>();
        if (lock.locked && !lock.currentAuto)
            f << "keys locked with no demo alive; ";
        const auto& loops = a.shared<PadShared>();
        if (loops.LoopMusicCount != sounding_loops)
            f << "loop count " << loops.LoopMusicCount << " with " << sounding_loops << " loops sounding; ";
        if (loops.playback_kilit != (loops.LoopMusicCount > 0))
            f << "backing latch " << loops.playback_kilit << " with count " << loops.LoopMusicCount << "; ";
        if (const AudioPlayer* backing = loops.playbackSource.get(); backing && backing->playing() != (sounding_loops > 0))
            f << "backing track " << (backing->playing() ? "runs" : "silent") << " with " << sounding_loops
              << " loops; ";
        const auto& rec = a.shared<RecordShared>();
        if (rec.play) {
            double length = 0;
            for (const TakeEntry& e : rec.kitList)
                if (const float* d = std::get_if<float>(&e))
                    length += *d;
            if (play_since_ < 0)
                play_since_ = now;
            else if (now - play_since_ > length + 2)
                f << "a take of " << length << " s still playing after " << now - play_since_ << " s; ";
        } else {
            play_since_ = -1;
        }
        return f.str();
    }

    App& app() { return app_->app(); }
    double virtual_seconds() const { return past_ + (app_ ? app_->app().realtime() : 0); }
    int starts() const { return starts_; }

private:
    struct Seen {
        float position;
        uint64_t starts;
        double at;
    };

    size_t uniform(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    void restart()
    {
        if (app_)
            past_ += app_->app().realtime();
        ++starts_;
        app_.reset();
        seen_.clear();
        play_since_ = -1;
        quit_.str("");
        app_ = std::make_unique<HeadlessApp>(LK_SOURCE_DIR, quit_, diagnostics_);
        app_->start(uniform(2) ? "Record_Mode" : "Song_Mode");
    }

    std::mt19937_64 rng_;
    std::ostringstream quit_, diagnostics_;
    std::unique_ptr<HeadlessApp> app_;
    std::map<const Pad*, Seen> seen_;
    double play_since_ = -1;
    double past_ = 0;
    int starts_ = 0;
};

TEST(Soak, ARandomSessionNeverLeavesAKeyALockOrALoopStuck)
{
    const uint64_t seed = env_number("LK_SOAK_SEED", 1), steps = env_number("LK_SOAK_STEPS", 1500);
    Session s(seed);
    std::vector<std::string> recent;
    for (uint64_t i = 0; i < steps; ++i) {
        recent.push_back(s.step());
        if (recent.size() > 12)
            recent.erase(recent.begin());
        const std::string fault = s.fault();
        if (!fault.empty()) {
            std::string last;
            for (const std::string& r : recent)
                last += "\n  " + r;
            FAIL() << "seed " << seed << ", step " << i << ", at " << s.app().realtime() << " s: " << fault
                   << "\nlast steps:" << last;
        }
    }
    std::printf("soak: %llu steps, %.0f s of virtual time, %d starts of the app\n",
                static_cast<unsigned long long>(steps), s.virtual_seconds(), s.starts());
}

}  // namespace
}  // namespace lk::test
