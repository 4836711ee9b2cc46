#include "app/autoplay/autoplay.h"

#include "app/playing/music_list.h"
#include "platform/core/scene.h"

namespace lk {

namespace {

Button& button_named(Scene& scene, const char* name)
{
    SceneObject* o = scene.find(name);
    if (!o)
        throw SceneError(std::string("no object named ") + name);
    return o->require<Button>();
}

}  // namespace

void AutoPlay::start()
{
    audio = &object().require<AudioPlayer>();
    if (SceneObject* o = nextPlay.get())
        nextScript = &o->require<AutoPlay>();
    if (SceneObject* o = NewPlay.get())
        newScript = &o->require<AutoPlay>();
    if (SceneObject* o = NewPlay2.get())
        newScript = &o->require<AutoPlay>();
    AutoPlayShared& s = shared();
    s.btnAutoPlay = &button_named(scene(), "AutoBTN");
    Button& stop = button_named(scene(), "AutoStopButton");
    s.btnAutoStop = &stop;
    App* a = &app();
    stop.on_click.listen([a] { AutoStop(*a); });
    selector = &ml->require<MusicList>();  // last: the steps above never depend on it
}

void AutoPlay::update()
{
    switch (selector->currentInstrument) {
    case 0:
    case 2:  // guitar, marimba and the cat piano follow the main chain too, so a run
    case 4:  // always ends and a stop always works
    case 5: dn1(); break;
    case 1: dn2(); break;
    case 3: dn3(); break;
    default: break;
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
    AutoPlayShared& s = shared();
    isAutoPlay = false;
    Stop = false;
    Ref<Button>(s.btnAutoPlay)->set_enabled(true);
    butunMusic = &button_named(scene(), "Changing");
    butunMusic.get()->set_enabled(true);
    app().log("Oto oynatma Bitti");
    s.locked = false;
}

void AutoPlay::end()
{
    // The run ends with the scene of the element holding it: the next scene must not
    // meet locked keys with nothing playing. Its own buttons start as that scene gives them.
    AutoPlayShared& s = shared();
    if (!s.locked || s.currentAuto.get() != this)
        return;
    isAutoPlay = false;
    Stop = false;
    app().log("Oto oynatma Bitti");
    s.locked = false;
}

void AutoPlay::firstPlay()
{
    AutoPlayShared& s = shared();
    s.currentAuto = this;
    s.locked = true;
    isAutoPlay = true;
    Ref<Button>(s.btnAutoPlay)->set_enabled(false);
    butunMusic = &button_named(scene(), "Changing");
    butunMusic.get()->set_enabled(false);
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
    // and the buttons of this scene, so a stop always frees the keys.
    if (!s.locked)
        return;
    s.locked = false;
    if (Scene* scene = app.scene())
        for (const char* name : {"AutoBTN", "Changing"})
            if (SceneObject* o = scene->find(name))
                if (auto* b = o->get<Button>())
                    b->set_enabled(true);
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
            for (const char* name : {"AutoBTN", "AutoStopButton", "Changing"}) {
                SceneObject* o = a.scene().find(name);
                if (!o || !o->get<Button>())
                    return std::string("needs an object named ") + name + " with a Button in its scene";
            }
            return "";
        })
        .class_field("locked", [](App& app) { return Json(app.shared<AutoPlayShared>().locked); })
        .class_ref("currentAuto", [](App& app) -> Component* { return app.shared<AutoPlayShared>().currentAuto.get(); })
        .class_ref("btnAutoPlay", [](App& app) -> Component* { return app.shared<AutoPlayShared>().btnAutoPlay.get(); })
        .class_ref("btnAutoStop", [](App& app) -> Component* { return app.shared<AutoPlayShared>().btnAutoStop.get(); });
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
        m.buttonobjects.at(static_cast<size_t>(m.sayac))->require<AudioPlayer>().play();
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
