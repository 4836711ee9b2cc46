#include "app/autoplay/autoplay.h"

#include "app/playing/music_list.h"
#include "platform/core/scene.h"
#include "platform/scene/json.h"
#include "platform/scene/type_builder.h"

namespace lk {

void AutoPlay::start()
{
    audio = &object().require<AudioPlayer>();
    if (SceneObject* o = nextPlay.get())
        nextScript = &o->require<AutoPlay>();
    if (SceneObject* o = NewPlay.get())
        newScript = &o->require<AutoPlay>();
    if (SceneObject* o = NewPlay2.get())
        newScript = &o->require<AutoPlay>();
    AutoPlayShared& s = app().shared<AutoPlayShared>();
    s.btnAutoPlay = &scene().require<Button>("AutoBTN");
    Button& stop = scene().require<Button>("AutoStopButton");
    s.btnAutoStop = &stop;
    stop.set_enabled(s.locked);  // lit only while a demo plays
    App* a = &app();
    stop.on_click.listen([a] { AutoStop(*a); });
    selector = &ml->require<MusicList>();  // last: the steps above never depend on it
    variants_.clear();
    for (int32_t i = 0; i < selector->instrument_count(); ++i)
        variants_.push_back(variant_named(selector->demo_of(i)).value_or(Variant::dn1));
}

std::optional<AutoPlay::Variant> AutoPlay::variant_named(std::string_view name)
{
    if (name == "dn1")
        return Variant::dn1;
    if (name == "dn2")
        return Variant::dn2;
    if (name == "dn3")
        return Variant::dn3;
    return std::nullopt;
}

void AutoPlay::update()
{
    // Every instrument of the table names its variant (the loader refuses one that does not);
    // a number outside the table follows the main chain, so a run always ends.
    const int32_t n = selector->currentInstrument;
    const Variant v = n >= 0 && static_cast<size_t>(n) < variants_.size() ? variants_[static_cast<size_t>(n)] : Variant::dn1;
    switch (v) {
    case Variant::dn1: dn1(); break;
    case Variant::dn2: dn2(); break;
    case Variant::dn3: dn3(); break;
    }
}

bool AutoPlay::clip_end_or_stop()
{
    const float length = audio->clip() ? audio->clip()->length() : 0.0f;
    if (isAutoPlay && audio->position() >= length + -0.008f) {
        audio->stop();
        IsPlay = false;
        ClipFnish = true;
    }
    if (!ClipFnish && !Stop)
        return false;
    IsPlay = false;
    ClipFnish = false;
    audio->stop();
    return true;
}

void AutoPlay::dn1()
{
    if (!clip_end_or_stop())
        return;
    if (nextPlay.empty() || Stop)
        end_run();
    else
        pass_to(nextScript);
}

void AutoPlay::dn2()
{
    if (!clip_end_or_stop())
        return;
    if (Stop)
        end_run();
    else
        pass_to(newScript);
}

void AutoPlay::dn3()
{
    if (!clip_end_or_stop())
        return;
    if (NewPlay2.empty() || Stop)
        end_run();
    else
        pass_to(nextScript);
}

void AutoPlay::pass_to(Weak<AutoPlay>& successor)
{
    // No successor to hand to: the run ends here rather than leaving the keys locked.
    AutoPlay* next = successor.get();
    if (!next) {
        end_run();
        return;
    }
    next->firstPlay();
    isAutoPlay = false;
}

void AutoPlay::end_run()
{
    AutoPlayShared& s = app().shared<AutoPlayShared>();
    isAutoPlay = false;
    Stop = false;
    Ref<Button>(s.btnAutoPlay)->set_enabled(true);
    Ref<Button>(s.btnAutoStop)->set_enabled(false);
    butunMusic = &scene().require<Button>("Changing");
    butunMusic->set_enabled(true);
    app().log("Oto oynatma Bitti");
    s.locked = false;
}

void AutoPlay::end()
{
    // The run ends with the scene of the element holding it: the next scene must not
    // meet locked keys with nothing playing. Its own buttons start as that scene gives them.
    AutoPlayShared& s = app().shared<AutoPlayShared>();
    if (!s.locked || s.currentAuto.get() != this)
        return;
    isAutoPlay = false;
    Stop = false;
    app().log("Oto oynatma Bitti");
    s.locked = false;
}

void AutoPlay::firstPlay()
{
    AutoPlayShared& s = app().shared<AutoPlayShared>();
    s.currentAuto = this;
    s.locked = true;
    isAutoPlay = true;
    Ref<Button>(s.btnAutoPlay)->set_enabled(false);
    Ref<Button>(s.btnAutoStop)->set_enabled(true);
    butunMusic = &scene().require<Button>("Changing");
    butunMusic->set_enabled(false);
    if (IsPlay)
        return;
    IsPlay = true;
    audio->play();
}

void AutoPlay::AutoStop(App& app)
{
    AutoPlayShared& s = app.shared<AutoPlayShared>();
    if (AutoPlay* current = s.currentAuto.get()) {
        current->Stop = true;
        return;
    }
    // No element holds the run (none started, or its scene has ended): release the lock
    // and the buttons of this scene, if it has them, so a stop always frees the keys.
    if (!s.locked)
        return;
    s.locked = false;
    if (Scene* scene = app.scene()) {
        for (const char* name : {"AutoBTN", "Changing"})
            if (auto* b = scene->find<Button>(name))
                b->set_enabled(true);
        if (auto* b = scene->find<Button>("AutoStopButton"))
            b->set_enabled(false);
    }
}

void AutoPlay::describe(TypeBuilder<AutoPlay>& b)
{
    b.field("nextPlay", &AutoPlay::nextPlay)
        .field("NewPlay", &AutoPlay::NewPlay)
        .field("NewPlay2", &AutoPlay::NewPlay2)
        .required("ml", &AutoPlay::ml)
        .state("audio", &AutoPlay::audio)
        .state("IsPlay", &AutoPlay::IsPlay)
        .state("ClipFnish", &AutoPlay::ClipFnish)
        .state("isAutoPlay", &AutoPlay::isAutoPlay)
        .state("Stop", &AutoPlay::Stop)
        .property<Weak<SceneObject>>("nextScript", [](const AutoPlay& a) {
            return Weak<SceneObject>(a.nextScript.get() ? &a.nextScript.get()->object() : nullptr);
        })
        .property<Weak<SceneObject>>("newScript", [](const AutoPlay& a) {
            return Weak<SceneObject>(a.newScript.get() ? &a.newScript.get()->object() : nullptr);
        })
        .property<Weak<SceneObject>>("butunMusic", [](const AutoPlay& a) {
            return Weak<SceneObject>(a.butunMusic.get() ? &a.butunMusic.get()->object() : nullptr);
        })
        .requires_component<AudioPlayer>()
        .op("firstPlay", &AutoPlay::firstPlay)
        .op("dn1", &AutoPlay::dn1)
        .op("dn2", &AutoPlay::dn2)
        .op("dn3", &AutoPlay::dn3)
        .check([](const AutoPlay& a) -> std::string {
            for (const Weak<SceneObject>* s : {&a.nextPlay, &a.NewPlay, &a.NewPlay2})
                if (s->get() && !s->get()->get<AutoPlay>())
                    return "successor '" + s->get()->path() + "' has no AutoPlay";
            if (a.ml.get() && !a.ml.get()->get<MusicList>())
                return "ml '" + a.ml.get()->path() + "' has no MusicList";
            // A demo must know what to do under every instrument the child can choose.
            if (const MusicList* m = a.ml.get() ? a.ml.get()->get<MusicList>() : nullptr) {
                if (m->demos.empty())
                    return "ml '" + a.ml.get()->path() + "': its MusicList names no demo variant (give demos, one of "
                           "dn1, dn2, dn3 per instrument)";
                for (int32_t i = 0; i < m->instrument_count(); ++i)
                    if (!variant_named(m->demo_of(i)))
                        return "ml '" + a.ml.get()->path() + "': demos[" + std::to_string(i) + "] '" +
                               std::string(m->demo_of(i)) + "' is no variant AutoPlay runs (dn1, dn2, dn3)";
            }
            for (const char* name : {"AutoBTN", "AutoStopButton", "Changing"})
                if (!a.scene().find<Button>(name))
                    return std::string("needs an object named ") + name + " with a Button in its scene";
            return "";
        })
        .class_field("locked", &AutoPlayShared::locked)
        .class_field("currentAuto", &AutoPlayShared::currentAuto)
        .class_field("btnAutoPlay", &AutoPlayShared::btnAutoPlay)
        .class_field("btnAutoStop", &AutoPlayShared::btnAutoStop);
}

// Waits a second, then sounds the object at the shared position and moves the row on.
class MusicNotesManagerScript::PlayMusic final : public Routine {
public:
    explicit PlayMusic(MusicNotesManagerScript& owner) : owner_(&owner) {}
    std::optional<float> step() override
    {
        if (!waited_) {
            waited_ = true;
            return 1.0f;
        }
        MusicNotesManagerScript& m = *owner_;
        m.app().log("IEnumerator");
        // A second run started before this one's wait could have moved the row past its end.
        if (m.sayac < 0 || static_cast<size_t>(m.sayac) >= m.buttonobjects.size())
            throw SceneError("buttonobjects has no entry " + std::to_string(m.sayac));
        m.buttonobjects[static_cast<size_t>(m.sayac)]->require<AudioPlayer>().play();
        m.sayac = m.sayac + 1;
        m.Playnotes();
        return std::nullopt;
    }

private:
    MusicNotesManagerScript* owner_;
    bool waited_ = false;
};

void MusicNotesManagerScript::Playnotes()
{
    if (sayac < static_cast<int64_t>(buttonobjects.size())) {
        app().start_routine(*this, std::make_unique<PlayMusic>(*this));
        app().log("Playnotes()");
        return;
    }
    app().log("sayac =0");
    sayac = 0;
    AutoPlay::AutoStop(app());
}

void MusicNotesManagerScript::describe(TypeBuilder<MusicNotesManagerScript>& b)
{
    b.field("buttonobjects", &MusicNotesManagerScript::buttonobjects)
        .state("sayac", &MusicNotesManagerScript::sayac)
        .op("Playnotes", &MusicNotesManagerScript::Playnotes)
        .check([](const MusicNotesManagerScript& m) -> std::string {
            for (const auto& o : m.buttonobjects)
                if (!o.get() || !o.get()->get<AudioPlayer>())
                    return "every object of buttonobjects needs an AudioPlayer";
            return "";
        });
}

}  // namespace lk
