// A toddler alone with the app: taps on every control a finger can reach (as the driver's
// `layout` reports them on the smallest phone, 800x360), slides across them, holds shorter
// than the padlock wants, palms and the back key, at random. After every step: no address was
// opened, the app did not quit, the grown-ups' settings are as they were (the child's own
// recordings join the store as tunes, none marked to keep), no panel of the grown-ups is
// open and nothing covers the keys.
//
// Short here; LK_TODDLER_STEPS, LK_TODDLER_RUNS and LK_TODDLER_SEED make it as long as wanted
// (scripts/soak --toddler).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/shell/state/parent_state.h"
#include "app/shell/parents.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Toddler {
public:
    Toddler(uint64_t seed, std::string settings) : rng_(seed), settings_(std::move(settings))
    {
        std::ofstream(settings_) << settings_text(ParentSettings{});
        kept_ = read_file(settings_);
        happ_ = std::make_unique<HeadlessApp>(LK_SOURCE_DIR, out_, diag_);
        happ_->driver().set_settings_file(settings_);
        happ_->driver().set_random_seed(seed);
        happ_->start(uniform(2) ? "Record_Mode" : "Song_Mode");
    }

    // One thing a small hand does; returns what it was, for the failure message.
    std::string step()
    {
        const std::vector<std::string> reach = reachable();
        if (reach.empty())
            return say("frames 1");
        auto any = [&] { return reach[uniform(reach.size())]; };
        std::ostringstream cmd;
        const size_t roll = uniform(100);
        if (roll < 55) {
            cmd << "tap " << any();
        } else if (roll < 67) {
            cmd << "slide";
            for (size_t n = 2 + uniform(5); n > 0; --n)
                cmd << ' ' << any();
        } else if (roll < 79) {
            // Held, but not as long as the padlock wants; the padlock itself often.
            const std::string on = uniform(3) == 0 ? std::string("TopBar/ParentButton") : any();
            cmd << "hold " << on << ' ' << 0.1 + static_cast<double>(uniform(13)) / 10;
        } else if (roll < 89) {
            cmd << "palm";
            for (size_t n = 2 + uniform(6); n > 0; --n)
                cmd << ' ' << any();
        } else if (roll < 94) {
            cmd << "key back";
        } else {
            cmd << "wait " << static_cast<double>(uniform(40)) / 10;
        }
        const std::string line = cmd.str();
        ++kinds_[line.substr(0, line.find(' '))];
        return say(line + "\nframes 1");
    }

    // How many of each kind of touch, as "tap 826, slide 180, ...".
    std::string kinds() const
    {
        std::string out;
        for (const auto& [kind, n] : kinds_)
            out += (out.empty() ? "" : ", ") + kind + " " + std::to_string(n);
        return out;
    }

    // What went wrong after the last step, or "".
    std::string fault()
    {
        std::string f;
        const std::string said = out_.str();
        if (said.find("url ") != std::string::npos)
            f += "an address was opened; ";
        if (said.find("quit") != std::string::npos)
            f += "the app quit; ";
        if (said.find("error") != std::string::npos)
            f += "a command failed: " + said + "; ";
        std::string problem;
        ParentSettings now = parse_settings(read_file(settings_), &problem);
        const bool marked = std::any_of(now.tunes.begin(), now.tunes.end(), [](const Tune& t) { return t.keep; });
        now.tunes.clear();
        if (!problem.empty() || marked || settings_text(now) != kept_)
            f += "the settings changed: " + read_file(settings_) + "; ";
        for (const char* panel : {"ParentGate", "ParentCorner", "TuneCorner"})
            if (SceneObject* o = happ_->app().scene()->find(panel); o && o->active_self())
                f += std::string(panel) + " is open; ";
        if (happ_->app().overlay_active())
            f += "something covers the keys; ";
        out_.str("");
        return f;
    }

    double seconds() const { return happ_->app().now(); }
    int scene_changes() const { return scenes_; }

private:
    size_t uniform(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    std::string say(const std::string& lines)
    {
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);)
            happ_->driver().execute(line);
        for (size_t at = out_.str().find("scene "); at != std::string::npos; at = out_.str().find("scene ", at + 1))
            ++scenes_;
        return lines;
    }

    // The controls a finger can reach now, as the layout report lists them.
    std::vector<std::string> reachable()
    {
        const std::string before = out_.str();
        out_.str("");
        happ_->driver().execute("layout 800 360");
        std::vector<std::string> paths;
        std::istringstream lines(out_.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("rect ", 0) == 0)
                paths.push_back(line.substr(5, line.find(' ', 5) - 5));
        out_.str(before);
        out_.seekp(0, std::ios::end);
        return paths;
    }

    std::mt19937_64 rng_;
    std::string settings_, kept_;
    std::ostringstream out_, diag_;
    std::unique_ptr<HeadlessApp> happ_;
    int scenes_ = 0;
    std::map<std::string, int> kinds_;
};

TEST(Toddler, RandomTappingNeverReachesTheGrownUpsSideOrCoversTheKeys)
{
    const uint64_t steps = env_number("LK_TODDLER_STEPS", 300), runs = env_number("LK_TODDLER_RUNS", 1),
                   first = env_number("LK_TODDLER_SEED", 1);
    const std::string settings = ::testing::TempDir() + "/lk_toddler_" + std::to_string(::getpid()) + ".json";
    for (uint64_t seed = first; seed < first + runs; ++seed) {
        Toddler t(seed, settings);
        std::vector<std::string> recent;
        for (uint64_t i = 0; i < steps; ++i) {
            recent.push_back(t.step());
            if (recent.size() > 10)
                recent.erase(recent.begin());
            if (const std::string f = t.fault(); !f.empty()) {
                std::string last;
                for (const std::string& r : recent)
                    last += "\n  " + r;
                FAIL() << "seed " << seed << ", step " << i << ", at " << t.seconds() << " s: " << f
                       << "\nlast steps:" << last;
            }
        }
        std::printf("toddler, seed %llu: %llu steps (%s), %.0f s of the app's time, %d mode changes: nothing reached\n",
                    static_cast<unsigned long long>(seed), static_cast<unsigned long long>(steps), t.kinds().c_str(),
                    t.seconds(), t.scene_changes());
    }
    std::filesystem::remove(settings);
}

}  // namespace
}  // namespace lk::test
