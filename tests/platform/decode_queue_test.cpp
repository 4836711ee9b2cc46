// The order clips are decoded in, deferred loading through the library, and a player asked
// to play a clip that is not ready yet.
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/audio_player.h"
#include "platform/audio/decode_queue.h"
#include "support/fixture.h"

namespace lk::test {
namespace {

std::vector<std::shared_ptr<Clip>> slots(std::initializer_list<const char*> names)
{
    std::vector<std::shared_ptr<Clip>> out;
    for (const char* n : names)
        out.push_back(Clip::pending(n, 48000, 1, 10));
    return out;
}

std::vector<std::string> drain(DecodeQueue& q)
{
    std::vector<std::string> names;
    while (auto job = q.next()) {
        names.push_back(job->clip->name);
        q.done(*job);
    }
    return names;
}

TEST(DecodeQueue, TiersThenLoadOrderAndMovesToTheFront)
{
    struct Case {
        const char* what;
        std::function<void(DecodeQueue&, const std::vector<std::shared_ptr<Clip>>&)> moves;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"load order", [](auto&, auto&) {}, {"a", "b", "c", "d"}},
        {"tiers, each in the order raised",
         [](DecodeQueue& q, auto& c) {
             q.raise(*c[3], 1);
             q.raise(*c[2], 0);
             q.raise(*c[1], 1);
         },
         {"c", "d", "b", "a"}},
        {"never lowered", [](DecodeQueue& q, auto& c) { q.raise(*c[2], 0); q.raise(*c[2], 5); }, {"c", "a", "b", "d"}},
        {"to the front in the order given, before every tier",
         [](DecodeQueue& q, auto& c) {
             q.raise(*c[0], 0);
             const std::vector<ClipPtr> instrument = {c[3], c[1]};
             q.to_front(instrument);
         },
         {"d", "b", "a", "c"}},
        {"the latest move goes first",
         [](DecodeQueue& q, auto& c) {
             q.to_front(*c[2]);
             q.to_front(*c[3]);
         },
         {"d", "c", "a", "b"}},
    };
    for (const Case& k : cases) {
        DecodeQueue q;
        const auto c = slots({"a", "b", "c", "d"});
        for (const auto& s : c)
            q.push(s, "");
        k.moves(q, c);
        EXPECT_EQ(q.order(), k.order) << k.what;
        EXPECT_EQ(drain(q), k.order) << k.what;
        EXPECT_EQ(q.remaining(), 0u) << k.what;
        EXPECT_TRUE(q.emptied_at().has_value()) << k.what;
    }
}

TEST(DecodeQueue, TheMainThreadTakesAQueuedClipOutAndWaitsForOneAWorkerHolds)
{
    DecodeQueue q;
    const auto c = slots({"a", "b", "c"});
    for (const auto& s : c)
        q.push(s, "");
    const auto held = q.next();  // a worker has "a"
    ASSERT_TRUE(held);
    const auto taken = q.take(*c[2]);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->clip, c[2]);
    EXPECT_EQ(q.order(), std::vector<std::string>{"b"});
    EXPECT_EQ(q.remaining(), 3u);  // two held, one queued
    q.done(*taken);

    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held->clip->fill(std::vector<int16_t>(10, 1));
        q.done(*held);
    });
    EXPECT_FALSE(q.take(*c[0]));  // waited for, not handed out twice
    EXPECT_TRUE(c[0]->ready());
    worker.join();
    EXPECT_FALSE(q.emptied_at());
    drain(q);
    EXPECT_TRUE(q.emptied_at());
}

TEST(DecodeQueue, CloseWakesAWaitingWorker)
{
    DecodeQueue q;
    std::thread worker([&] { EXPECT_FALSE(q.wait_next()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    q.close();
    worker.join();
}

// A key (K) and a loop pad (L).
constexpr const char* kTwoPlayers = R"({"scene": "A", "objects": [
    {"name": "K", "components": [{"kind": "AudioPlayer"}]}, {"name": "L", "components": [{"kind": "AudioPlayer"}]}]})";

std::string asset(const std::string& name) { return std::string(LK_SOURCE_DIR) + "/assets/" + name; }

TEST(DeferredClips, SlotsKnowTheirLengthAtOnceAndDecodeToTheSameSamples)
{
    ClipLibrary eager(std::string(LK_SOURCE_DIR) + "/assets");
    ClipLibrary lazy(std::string(LK_SOURCE_DIR) + "/assets");
    lazy.set_deferred(true);
    const std::vector<std::string> names = {"fx/pop.ogg", "loops/drums.ogg", "instruments/cat/C3.ogg"};
    std::vector<ClipPtr> pending;
    for (const auto& n : names) {
        pending.push_back(lazy.load(n));
        EXPECT_FALSE(pending.back()->ready()) << n;
        EXPECT_EQ(pending.back()->frames(), eager.load(n)->frames()) << n;
        EXPECT_EQ(lazy.load(n), pending.back()) << "one slot per name";
    }
    EXPECT_EQ(lazy.queue().order(), names);
    lazy.set_finish_when_needed(true);
    lazy.need(*pending[2]);  // decoded here and now
    EXPECT_TRUE(pending[2]->ready());
    EXPECT_EQ(lazy.queue().order(), (std::vector<std::string>{names[0], names[1]}));
    lazy.finish_all();
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(pending[i]->ready()) << names[i];
        EXPECT_EQ(pending[i]->samples, eager.load(names[i])->samples) << names[i];
        EXPECT_EQ(pending[i]->samples.capacity(), pending[i]->samples.size()) << names[i];
    }
}

TEST(DeferredClips, ADamagedFileIsRefusedAtLoadAndOneThatChangesLaterStaysSilent)
{
    const std::string dir = ::testing::TempDir() + "/lk_deferred_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(asset("fx/pop.ogg"), dir + "/pop.ogg", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/bad.ogg") << "not a clip";
    ClipLibrary lib(dir);
    lib.set_deferred(true);
    try {
        lib.load("bad.ogg");
        ADD_FAILURE() << "a damaged clip loads";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find(dir + "/bad.ogg: not a usable Ogg Vorbis clip"), std::string::npos)
            << e.what();
    }
    const ClipPtr pop = lib.load("pop.ogg");
    const size_t frames = pop->frames();
    std::ofstream(dir + "/pop.ogg", std::ios::trunc) << "changed";
    lib.finish_all();
    EXPECT_TRUE(pop->failed());
    EXPECT_EQ(pop->frames(), frames) << "it keeps its length, played on the clock";
    EXPECT_GT(frames, 0u);
    const auto failures = lib.take_failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("pop.ogg"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("stays silent"), std::string::npos) << failures[0];
    EXPECT_TRUE(lib.take_failures().empty()) << "said once";
    std::filesystem::remove_all(dir);
}

// The page's start: each clip is only probed at load, for what its slot needs; the decode
// checks it whole. The probe agrees with the whole check on every shipped clip; what is no
// Ogg Vorbis clip at all is still refused at load; damage past the first page is found at
// the decode, and the clip stays silent with its length.
TEST(DeferredClips, AProbeAtLoadAgreesWithTheCheckAndTheDecodeFindsTheRest)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(LK_SOURCE_DIR) + "/assets")) {
        if (e.path().extension() != ".ogg")
            continue;
        const std::vector<uint8_t> bytes = read_clip_file(e.path().string(), ClipLimits::max_ogg_bytes);
        const OggVorbisInfo whole = check_ogg_vorbis(bytes, "x"), probed = probe_ogg_vorbis(bytes, "x");
        EXPECT_EQ(probed.channels, whole.channels) << e.path();
        EXPECT_EQ(probed.sample_rate, whole.sample_rate) << e.path();
        EXPECT_EQ(probed.frames, whole.frames) << e.path();
    }
    std::vector<uint8_t> pop = read_clip_file(asset("fx/pop.ogg"), ClipLimits::max_ogg_bytes);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> rate = pop, cut(pop.begin(), pop.end() - 10), chans = pop;
    const size_t id = 27u + pop[26];
    rate[id + 12] = 0x10, rate[id + 13] = 0, rate[id + 14] = 0, rate[id + 15] = 0;  // 16 Hz
    chans[id + 11] = 3;
    for (const Case& c : {Case{"not ogg", {'n', 'o', 't'}}, Case{"16 Hz", rate}, Case{"3 channels", chans},
                          Case{"cut short", cut}})
        EXPECT_THROW(probe_ogg_vorbis(c.bytes, "x"), LoadError) << c.what;

    const std::string dir = ::testing::TempDir() + "/lk_probe_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> damaged = pop;
    damaged[damaged.size() / 2] ^= 0x55;  // a page's checksum no longer holds
    std::ofstream(dir + "/pop.ogg", std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()),
                                                          static_cast<std::streamsize>(damaged.size()));
    ClipLibrary lib(dir);
    lib.set_deferred(true);
    lib.set_check_at_load(false);
    const ClipPtr clip = lib.load("pop.ogg");
    EXPECT_EQ(clip->frames(), check_ogg_vorbis(pop, "x").frames);
    lib.finish_all();
    EXPECT_TRUE(clip->failed());
    EXPECT_EQ(lib.take_failures().size(), 1u);
    ClipLibrary strict(dir);
    strict.set_deferred(true);
    EXPECT_THROW(strict.load("pop.ogg"), LoadError) << "checked whole at load, as the desktop does";
    std::filesystem::remove_all(dir);
}

// The page's later files: clips named before their files are in get their slots at once from
// the site's figures, ranked with the rest, and are decoded only once their file has come;
// one whose file does not match its figures stays silent and is reported by name.
TEST(ComingClips, SlotsWaitForTheirFileAndAFileThatIsNotAsDescribedStaysSilent)
{
    const std::string dir = ::testing::TempDir() + "/lk_coming_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto put = [&](const std::string& name) {
        std::filesystem::copy_file(asset("fx/pop.ogg"), dir + "/" + name, std::filesystem::copy_options::overwrite_existing);
    };
    put("here.ogg");
    const std::vector<uint8_t> bytes = read_clip_file(asset("fx/pop.ogg"), ClipLimits::max_ogg_bytes);
    const OggVorbisInfo info = check_ogg_vorbis(bytes, "pop");
    const ClipLibrary::Coming figures{info.sample_rate, info.channels, info.frames};

    ClipLibrary lib(dir);
    lib.set_deferred(true);
    lib.set_finish_when_needed(true);
    lib.set_output_rate(44100);  // the slot's length is at the rate it will be decoded to
    lib.expect("late.ogg", figures);
    lib.expect("wrong.ogg", {figures.sample_rate, figures.channels, figures.frames + 1});
    lib.expect("early.ogg", figures);
    const ClipPtr late = lib.load("late.ogg"), wrong = lib.load("wrong.ogg"), here = lib.load("here.ogg");
    EXPECT_EQ(late->frames(), here->frames());
    EXPECT_EQ(late->sample_rate, 44100);
    lib.queue().raise(*here, 0);
    EXPECT_EQ(lib.queue().order(), (std::vector<std::string>{"here.ogg", "late.ogg", "wrong.ogg"}))
        << "ranked like the others";
    lib.need(*wrong);  // returns at once, nothing to decode yet, and it goes first once it is in
    EXPECT_EQ(lib.queue().order().front(), "wrong.ogg");
    lib.finish_all();
    EXPECT_TRUE(here->ready());
    EXPECT_FALSE(late->ready() || late->failed());
    EXPECT_EQ(lib.queue().remaining(), 2u) << "still to come";
    EXPECT_FALSE(lib.queue().emptied_at());

    put("late.ogg");
    put("wrong.ogg");
    EXPECT_TRUE(lib.arrived("late.ogg"));
    EXPECT_TRUE(lib.arrived("wrong.ogg"));
    EXPECT_FALSE(lib.arrived("late.ogg")) << "once";
    EXPECT_FALSE(lib.arrived("never.ogg"));
    EXPECT_TRUE(wrong->failed());
    lib.need(*late);
    ASSERT_TRUE(late->ready());
    EXPECT_EQ(late->samples, here->samples);
    EXPECT_TRUE(lib.queue().emptied_at());
    const auto failures = lib.take_failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(dir + "/wrong.ogg: not the clip"), std::string::npos) << failures[0];

    // Expected but only loaded once it is in: read from the folder as any other.
    put("early.ogg");
    EXPECT_TRUE(lib.arrived("early.ogg"));
    const ClipPtr early = lib.load("early.ogg");
    lib.need(*early);
    EXPECT_TRUE(early->ready());
    std::filesystem::remove_all(dir);
}

// A key played while its clip is still downloading does not sound seconds later when it
// comes: after a moment the note is dropped. A loop pad starts whenever its loop is in.
TEST_F(AppFixture, ANoteWhoseClipIsStillComingIsDroppedAndALoopStartsWhenItComes)
{
    use_mixer();
    scene(kTwoPlayers);
    start();
    const std::string dir = ::testing::TempDir() + "/lk_coming_play_" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> bytes = read_clip_file(asset("fx/pop.ogg"), ClipLimits::max_ogg_bytes);
    const OggVorbisInfo info = check_ogg_vorbis(bytes, "pop");
    ClipLibrary lib(dir);
    lib.set_deferred(true);
    lib.set_finish_when_needed(true);
    app->provide<ClipLibrary>(&lib);
    for (const char* name : {"key.ogg", "loop.ogg"})
        lib.expect(name, {info.sample_rate, info.channels, info.frames});
    auto& k = get<AudioPlayer>("K");
    auto& l = get<AudioPlayer>("L");
    k.set_clip(lib.load("key.ogg"));
    l.set_clip(lib.load("loop.ogg"));
    l.set_loop(true);
    k.play();
    l.play();
    frames(6);  // 0.1 s: still waiting for its clip
    EXPECT_TRUE(k.playing());
    frames(12);
    EXPECT_FALSE(k.playing()) << "dropped after a moment";
    EXPECT_TRUE(l.playing());
    for (const char* name : {"key.ogg", "loop.ogg"}) {
        std::filesystem::copy_file(asset("fx/pop.ogg"), dir + "/" + name);
        lib.arrived(name);
    }
    lib.finish_all();
    frames(3);
    EXPECT_FALSE(k.playing()) << "nothing sounds late";
    EXPECT_TRUE(l.playing());
    EXPECT_GT(l.position(), 0.0f);
    std::filesystem::remove_all(dir);
}

// The window's rule: nothing waits. A key played before its clip is ready reads playing at
// its start and its voice starts at the first frame after the clip is.
TEST_F(AppFixture, APlayerAskedBeforeItsClipIsReadySoundsFromTheFrameThatFindsItReady)
{
    use_mixer();
    scene(kTwoPlayers);
    start();
    ClipLibrary lib(std::string(LK_SOURCE_DIR) + "/assets");
    lib.set_deferred(true);
    app->provide<ClipLibrary>(&lib);
    auto& k = get<AudioPlayer>("K");
    auto& l = get<AudioPlayer>("L");
    l.set_clip(lib.load("fx/pop.ogg"));
    k.set_clip(lib.load("instruments/piano/C3.ogg"));
    l.play();
    l.stop();  // stopped before its clip came: nothing is to sound
    k.play();
    EXPECT_EQ(lib.queue().order().front(), "instruments/piano/C3.ogg") << "the played clip goes first";
    frames(3);
    EXPECT_TRUE(k.playing());
    EXPECT_EQ(k.position(), 0.0f);
    OggArena arena;
    while (lib.decode_next(arena, false)) {
    }
    frames(1);  // the voice starts here
    frames(6);
    EXPECT_TRUE(k.playing());
    EXPECT_NEAR(k.position(), 6.0f / 60, 1e-4);
    EXPECT_FALSE(l.playing());
    EXPECT_EQ(l.position(), 0.0f);
}

}  // namespace
}  // namespace lk::test
