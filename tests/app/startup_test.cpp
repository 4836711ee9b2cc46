// Start-up: the first frame before the clips, a key tapped at once heard at once, and the
// timings the driver reads.
#include <chrono>
#include <sstream>
#include <thread>

#include "app/playing/music_list.h"
#include "platform/audio/audio_player.h"
#include "platform/scene/json.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

// The first sample of the mix louder than a whisper, in frames.
size_t onset(const Clip& mix, size_t from = 0)
{
    for (size_t i = from; i < mix.frames(); ++i)
        if (std::abs(mix.samples[2 * i]) > 300)
            return i;
    return mix.frames();
}

Clip mix_of(const std::string& script, const std::string& tag, std::string* out_text = nullptr)
{
    const std::string wav = ::testing::TempDir() + "/lk_start_" + tag + "_" + std::to_string(::getpid()) + ".wav";
    {
        std::ostringstream out, diag;
        HeadlessApp happ(LK_SOURCE_DIR, out, diag, 60, wav);
        happ.start();
        std::istringstream in(script);
        EXPECT_EQ(happ.run_script(in), 0) << out.str() << diag.str();
        happ.runner().finish();
        if (out_text)
            *out_text = out.str();
    }
    Clip mix = decode_wav(wav);
    std::remove(wav.c_str());
    return mix;
}

// Where the clip itself first passes the same level at the key's volume (0.8): a soft attack
// is the clip's, not a delay.
size_t own_onset(const std::string& clip)
{
    const Clip c = decode_ogg(std::string(LK_SOURCE_DIR) + "/assets/" + clip);
    for (size_t i = 0; i < c.frames(); ++i)
        if (std::abs(c.samples[i] * 0.8) > 300)
            return i;
    return c.frames();
}

TEST(Startup, AKeyTappedBeforeTheFirstFrameSoundsInTheFirstBlock)
{
    const Clip mix = mix_of("tap #C3\nframes 30\n", "tap");
    EXPECT_LT(onset(mix), own_onset("instruments/piano/C3.ogg") + 256);
}

TEST(Startup, AnInstrumentChangeAtOnceToTheLastSoundsItsFirstKey)
{
    std::string out;
    const Clip mix = mix_of("call #Keyboard MusicList.changeInstrument\n"
                            "call #Keyboard MusicList.changeInstrument\n"
                            "call #Keyboard MusicList.changeInstrument\n"
                            "call #Keyboard MusicList.changeInstrument\n"
                            "call #Keyboard MusicList.changeInstrument\n"
                            "tap #C3\nframes 30\nget #C3 AudioPlayer.clip\n",
                            "change", &out);
    EXPECT_NE(out.find("value \"instruments/cat/C3.ogg\""), std::string::npos) << out;
    EXPECT_LT(onset(mix), own_onset("instruments/cat/C3.ogg") + 256);
}

// What decodes first: the keys the child sees, then the scene's other players (the loop pads
// and their backing track), then the other instruments.
TEST(Startup, TheShownKeysDecodeFirstThenTheScenesOtherPlayersThenTheRest)
{
    RecordingHost host;
    AppParts parts(LK_SOURCE_DIR, ClipLoading::idle);
    parts.make_app(host, false);
    parts.start("Record_Mode");
    const std::vector<std::string> order = parts.clips.queue().order();
    ASSERT_GT(order.size(), 17u);
    auto place = [&](const std::string& name) {
        return static_cast<size_t>(std::find(order.begin(), order.end(), name) - order.begin());
    };
    for (size_t i = 0; i < 17; ++i)
        EXPECT_TRUE(order[i].starts_with("instruments/piano/")) << i << ": " << order[i];
    EXPECT_LT(place("loops/drums.ogg"), place("instruments/accordion/C3.ogg"));
    EXPECT_LT(place("loops/backing.ogg"), place("instruments/accordion/C3.ogg"));
    EXPECT_LT(place("loops/backing.ogg"), order.size());
    EXPECT_LT(place("instruments/cat/E4.ogg"), order.size());
}

TEST(Startup, TheDriverReadsTheTimingsAfterEveryClipIsReady)
{
    const ScriptResult r = run_script("frames 1\nget - App.startup\n");
    ASSERT_EQ(r.status, 0) << r.out << r.diagnostics;
    const std::string tag = "value ";
    const size_t at = r.out.find(tag);
    ASSERT_NE(at, std::string::npos) << r.out;
    const Json t = Json::parse(r.out.substr(at + tag.size()));
    const double first = t.at("first_frame_ms").get<double>(), ready = t.at("clips_ready_ms").get<double>();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, ready);
}

// The window's way: a worker decodes, the main thread never waits. The first frame has run
// with clips still to come, and a key tapped then sounds once its clip arrives.
TEST(Startup, WithAWorkerTheFirstFrameRunsBeforeTheClipsAndAnEarlyKeySoundsWhenItsClipArrives)
{
    RecordingHost host;
    AppParts parts(LK_SOURCE_DIR, ClipLoading::background);
    parts.make_app(host, true);
    const ClipPtr last = parts.clips.load("instruments/cat/E4.ogg");
    parts.start();
    parts.app->frame(1.0 / 60);
    SceneObject& c3 = *parts.app->scene()->find("C3");
    auto& player = c3.require<AudioPlayer>();
    parts.app->pointer_enter(c3);
    EXPECT_TRUE(player.playing()) << "pressed from the touch";
    EXPECT_FALSE(last->ready()) << "the other instruments come after the first frame";
    std::vector<float> block(2 * 256);
    uint64_t mixed = 0;
    // Frames on the virtual clock, each after the sound up to its time, until the key has
    // been heard (the worker's pace decides when: no time is asserted).
    bool heard = false;
    for (int f = 2; f < 60 * 60 && !heard; ++f) {
        const double t = f / 60.0;
        while (mixed < static_cast<uint64_t>(t * 48000)) {
            parts.audio.mixer().mix(block.data(), 256);
            mixed += 256;
            for (float s : block)
                heard = heard || std::abs(s) > 0.01f;
        }
        parts.app->frame(t);
        if (!heard)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(heard);
    EXPECT_GT(player.position(), 0.0f);
    EXPECT_GT(parts.finish_clips(), 0.0);
    EXPECT_TRUE(last->ready());
}

}  // namespace
}  // namespace lk::test
