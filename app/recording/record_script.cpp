#include "app/recording/record_script.h"

#include <algorithm>

#include "app/playing/music_list.h"
#include "app/playing/pad.h"
#include "app/playing/pad_state.h"
#include "platform/scene/json.h"
#include "platform/scene/type_builder.h"

namespace lk {

// One press of the take: waits until the press is due, then sounds the key at the
// recorder's current index and hands on. A stop does not cancel it; the index it reads after
// the wait decides. Presses are due at the start of playback plus the delays before them, so
// a late frame never delays the rest, and presses due by now (a chord) sound together.
class RecordScript::KitPlay final : public Routine {
public:
    explicit KitPlay(RecordScript& owner) : owner_(&owner), run_(owner.app().shared<RecordShared>().run) {}

    std::optional<float> step() override
    {
        RecordShared& s = owner_->app().shared<RecordShared>();
        if (run_ != s.run)
            return std::nullopt;  // its playback was stopped, or started again
        if (!waited_) {
            waited_ = true;
            if (!entry<float>(s, s.i))
                return std::nullopt;  // not a delay entry: ends without playing
            return static_cast<float>(std::max(0.0, due(s, s.i) - owner_->app().now()));
        }
        while (true) {
            const TakeKey* key = entry<TakeKey>(s, s.i + 1);
            if (!key)
                return std::nullopt;
            // A key that cannot be found in this scene is passed over: the rest still plays.
            // A loop pad is set as the touch left it, so its stop plays back too.
            if (Pad* pad = find_pad(*key)) {
                if (key->loop >= 0)
                    pad->loop_to(key->loop == 1);
                else
                    pad->music_play(0);
            }
            s.i += 2;
            // Due by the engine's own measure: a chord's keys, due together, sound in one frame.
            if (!s.play || !entry<float>(s, s.i) || due(s, s.i) > owner_->app().now() + App::kDueSlack)
                break;
        }
        owner_->Play();
        return std::nullopt;
    }

private:
    template <class T>
    static const T* entry(const RecordShared& s, int64_t index)
    {
        if (index < 0 || index >= static_cast<int64_t>(s.kitList.size()))
            return nullptr;
        return std::get_if<T>(&s.kitList[static_cast<size_t>(index)]);
    }
    static double due(const RecordShared& s, int64_t index)
    {
        const auto k = static_cast<size_t>(index / 2);
        return k < s.due.size() ? s.due[k] : 0.0;
    }
    // The key itself while its scene runs, else the same key of this scene, by path.
    Pad* find_pad(const TakeKey& key) const
    {
        SceneObject* o = key.object.get();
        if (!o)
            o = owner_->scene().find_path(key.path);
        return o ? o->get<Pad>() : nullptr;
    }

    RecordScript* owner_;  // the routine ends with its owner, so this never dangles
    uint32_t run_;         // the playback it belongs to
    bool waited_ = false;
};

void RecordScript::start()
{
    recordButton->require<Image>().color = recordPlayColor;
    playButton->require<Image>().color = playColor;
    // A take kept from an earlier visit can be played at once.
    const RecordShared& s = app().shared<RecordShared>();
    playButton->require<Button>().set_enabled(!s.record && !s.play && !s.kitList.empty());
}

void RecordScript::end()
{
    // Recording and playback end with the scene whose buttons show them; the take stays.
    RecordShared& s = app().shared<RecordShared>();
    s.record = false;
    if (s.play) {
        s.play = false;
        s.i = static_cast<int32_t>(s.kitList.size()) - 1;
    }
}

void RecordScript::RecordButton()
{
    if (app().shared<RecordShared>().record)
        RecordStop();
    else
        RecordStart();
}

void RecordScript::RecordStart()
{
    RecordShared& s = app().shared<RecordShared>();
    s.record = true;
    s.kitList.clear();
    s.starttime = app().realtime();
    Image& img = recordButton->require<Image>();
    img.sprite = recordPauseSprite;
    img.color = recordPauseColor;
    playButton->require<Button>().set_enabled(false);
    PlayingStop();
}

void RecordScript::RecordStop()
{
    RecordShared& s = app().shared<RecordShared>();
    s.record = false;
    s.loops_at_end.clear();
    for (const Weak<Pad>& p : app().shared<PadShared>().loop_pads)
        if (Pad* pad = p.get(); pad && pad->isplaying())
            s.loops_at_end.push_back(pad->object().path());
    Image& img = recordButton->require<Image>();
    img.sprite = recordPlaySprite;
    img.color = recordPlayColor;
    LopButton();
    if (!s.kitList.empty()) {
        playButton->require<Button>().set_enabled(true);
        shelve();
    }
}

void RecordScript::shelve()
{
    RecordShared& s = app().shared<RecordShared>();
    Tune tune;
    if (!s.ids_seeded) {
        std::random_device seed;
        s.ids.seed((uint64_t{seed()} << 32) ^ seed());
        s.ids_seeded = true;
    }
    std::uniform_int_distribution<int64_t> id(1, int64_t{1} << 53);
    ParentSettings& settings = parent_settings(app());
    do
        tune.id = id(s.ids);
    while (find_tune(settings, tune.id));
    tune.instrument = app().shared<MusicShared>().instrument;
    for (size_t k = 0; k + 1 < s.kitList.size() && tune.presses.size() < Tune::kMaxPresses; k += 2) {
        const float* delay = std::get_if<float>(&s.kitList[k]);
        const TakeKey* key = std::get_if<TakeKey>(&s.kitList[k + 1]);
        if (!delay || !key || key->path.empty() || key->path.size() > Tune::kMaxKeyPath)
            continue;
        tune.presses.push_back({std::clamp(*delay, 0.0f, Tune::kMaxDelay), key->path, key->loop});
    }
    tune.loops_at_end = s.loops_at_end;
    if (tune.presses.empty())
        return;
    add_tune(settings, std::move(tune));
    store_parent_settings(app());
}

void RecordScript::PlayTune(const Tune& tune)
{
    RecordShared& s = app().shared<RecordShared>();
    if (s.record)
        RecordStop();
    if (s.play)
        PlayingStop();
    s.kitList.clear();
    for (const TunePress& p : tune.presses) {
        s.kitList.emplace_back(p.delay);
        s.kitList.emplace_back(TakeKey{nullptr, p.key, p.loop});
    }
    s.loops_at_end = tune.loops_at_end;
    if (s.kitList.empty())
        return;
    playButton->require<Button>().set_enabled(true);
    s.i = 0;
    PlayingStart();
}

void RecordScript::PlayButton()
{
    RecordShared& s = app().shared<RecordShared>();
    if (s.record || s.play) {
        PlayingStop();
    } else {
        s.i = 0;
        PlayingStart();
    }
}

void RecordScript::PlayingStart()
{
    RecordShared& s = app().shared<RecordShared>();
    s.play = true;
    ++s.run;
    s.due.clear();
    double at = app().now();
    for (size_t k = 0; k < s.kitList.size(); k += 2) {
        // The wait before the first press plays short: Play sounds promptly.
        if (const float* delay = std::get_if<float>(&s.kitList[k]))
            at += k == 0 ? std::min(*delay, kLongestLeadIn) : *delay;
        s.due.push_back(at);
    }
    Play();
    Image& img = playButton->require<Image>();
    img.sprite = pauseSprite;
    img.color = pauseColor;
}

void RecordScript::PlayingStop()
{
    RecordShared& s = app().shared<RecordShared>();
    // A take played to its end leaves the loop pads as they were when it was recorded.
    const bool ended = s.play && s.i >= static_cast<int64_t>(s.kitList.size());
    if (ended)
        for (const Weak<Pad>& p : app().shared<PadShared>().loop_pads)
            if (Pad* pad = p.get(); pad && &pad->scene() == &scene())
                pad->loop_to(std::find(s.loops_at_end.begin(), s.loops_at_end.end(), pad->object().path()) !=
                             s.loops_at_end.end());
    s.play = false;
    ++s.run;
    s.i = static_cast<int32_t>(s.kitList.size()) - 1;
    Image& img = playButton->require<Image>();
    img.sprite = playSprite;
    img.color = playColor;
    LopButton();
}

void RecordScript::LopButton()
{
    app().log("burada girildi");
    app().log("burada girildi...");
}

void RecordScript::Play()
{
    RecordShared& s = app().shared<RecordShared>();
    if (s.i < static_cast<int64_t>(s.kitList.size()) && s.play)
        app().start_routine(*this, std::make_unique<KitPlay>(*this));
    else
        PlayButton();
}

namespace {

Json take_json(const std::vector<TakeEntry>& take)
{
    Json out = Json::array();
    for (const TakeEntry& e : take) {
        if (const float* d = std::get_if<float>(&e))
            out.push_back(json_float(*d));
        else
            out.push_back(std::get<TakeKey>(e).path);
    }
    return out;
}

}  // namespace

void RecordScript::describe(TypeBuilder<RecordScript>& b)
{
    b.field("recordPlaySprite", &RecordScript::recordPlaySprite)
        .field("recordPauseSprite", &RecordScript::recordPauseSprite)
        .field("playSprite", &RecordScript::playSprite)
        .field("pauseSprite", &RecordScript::pauseSprite)
        .required("recordButton", &RecordScript::recordButton)
        .required("playButton", &RecordScript::playButton)
        .field("recordPlayColor", &RecordScript::recordPlayColor)
        .field("recordPauseColor", &RecordScript::recordPauseColor)
        .field("playColor", &RecordScript::playColor)
        .field("pauseColor", &RecordScript::pauseColor)
        .op("RecordButton", &RecordScript::RecordButton)
        .op("PlayButton", &RecordScript::PlayButton)
        .check([](const RecordScript& r) -> std::string {
            for (const Ref<SceneObject>* ref : {&r.recordButton, &r.playButton}) {
                SceneObject* o = ref->get();
                if (o && (!o->get<Image>() || !o->get<Button>()))
                    return "the object '" + o->path() + "' needs an Image and a Button";
            }
            return "";
        })
        .class_field("kitList", &RecordShared::kitList, &take_json)
        .class_field("record", &RecordShared::record)
        .class_field("play", &RecordShared::play)
        .class_field("starttime", &RecordShared::starttime)
        .class_field("i", &RecordShared::i);
}

}  // namespace lk
