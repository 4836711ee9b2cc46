// One damaged clip among the app's: the app starts and plays on, the clip's key is silent and
// greyed, and the damage is named once, however the clips are loaded.
#include <functional>
#include <sstream>

#include "app/playing/pad.h"
#include "platform/audio/audio_player.h"
#include "platform/core/data_files.h"
#include "platform/ui/widgets.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

const std::string kClip = std::string(LK_SOURCE_DIR) + "/assets/instruments/piano/C3.ogg";

// The disk, with one clip file damaged as `damage` does.
class DamagedClip final : public DataFiles {
public:
    explicit DamagedClip(std::function<void(std::vector<uint8_t>&)> damage) : damage_(std::move(damage))
    {
        set_data_files(this);
    }
    ~DamagedClip() override { set_data_files(nullptr); }
    FileBytes read(const std::string& path, size_t limit) const override
    {
        FileBytes file = disk_.read(path, limit);
        if (path == kClip && file.fault == ReadFault::none)
            damage_(file.bytes);
        return file;
    }

private:
    DiskFiles disk_;
    std::function<void(std::vector<uint8_t>&)> damage_;
};

struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
};
const Damage kDamages[] = {
    {"a byte changed in the middle", [](std::vector<uint8_t>& b) { b[b.size() / 2] ^= 0x55; }},
    {"cut in half", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
};

TEST(DamagedClip, EveryWayOfLoadingStartsAndNamesTheClipOnce)
{
    for (const Damage& d : kDamages) {
        for (const ClipLoading loading : {ClipLoading::at_load, ClipLoading::background, ClipLoading::exact,
                                          ClipLoading::idle}) {
            // Decoding every clip before the start (the tools' way) is slow under the
            // sanitizers, and reads a file only one way: one damage is enough there.
            if (loading == ClipLoading::at_load && &d != &kDamages[0])
                continue;
            SCOPED_TRACE(std::string(d.what) + ", loading " + std::to_string(static_cast<int>(loading)));
            DamagedClip files(d.damage);
            AppParts parts(LK_SOURCE_DIR, loading);
            RecordingHost host;
            parts.make_app(host, false);
            parts.start("Record_Mode");
            while (parts.decode_for(1000)) {
            }
            parts.finish_clips();
            ASSERT_EQ(host.diagnostics.size(), 1u) << testing::PrintToString(host.diagnostics);
            EXPECT_EQ(host.diagnostics[0].rfind(kClip + ": ", 0), 0u) << host.diagnostics[0];
            EXPECT_NE(host.diagnostics[0].find("the clip stays silent"), std::string::npos);
            const SceneObject& c3 = *parts.app->scene()->find("C3");
            const SceneObject& d3 = *parts.app->scene()->find("D3");
            EXPECT_TRUE(c3.require<AudioPlayer>().clip()->failed());
            EXPECT_TRUE(d3.require<AudioPlayer>().clip()->ready());
            // It does not play, not even on the silent clock of an app without sound.
            parts.app->scene()->find("C3")->require<Pad>().music_play(0);
            parts.app->frame(0.1);
            EXPECT_FALSE(c3.require<AudioPlayer>().playing());
        }
    }
}

TEST(DamagedClip, ItsKeyIsSilentAndGreyedAndTheOthersPlay)
{
    DamagedClip files(kDamages[0].damage);
    std::ostringstream out, diag;
    HeadlessApp happ(LK_SOURCE_DIR, out, diag, 60);
    happ.start("Record_Mode");
    happ.runner().run_frames(10);
    SceneObject& c3 = *happ.app().scene()->find("C3");
    SceneObject& d3 = *happ.app().scene()->find("D3");
    const Pad& pad = c3.require<Pad>();
    EXPECT_NE(c3.require<Image>().color, pad.UpColor) << "greyed";
    EXPECT_EQ(d3.require<Image>().color, d3.require<Pad>().UpColor);
    std::istringstream taps("tap #C3\nframes 5\ntap #D3\nframes 5\n");
    EXPECT_EQ(happ.run_script(taps), 0) << out.str();
    EXPECT_FALSE(c3.require<AudioPlayer>().playing());
    EXPECT_TRUE(d3.require<AudioPlayer>().playing());
    happ.runner().run_frames(1);
    EXPECT_NE(c3.require<Image>().color, pad.UpColor) << "still greyed after its tap";
    // Named once, however often its key is tapped.
    std::istringstream again("tap #C3\nframes 5\ntap #C3\nframes 5\n");
    happ.run_script(again);
    const std::string said = diag.str();
    EXPECT_EQ(said.find(kClip), said.rfind(kClip)) << said;
    EXPECT_NE(said.find(kClip), std::string::npos) << said;
}

}  // namespace
}  // namespace lk::test
