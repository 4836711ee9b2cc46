#include "platform/backends/midi/midi_input.h"

#include <alsa/asoundlib.h>

#include <RtMidi.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/input/note_keys.h"

namespace lk {

namespace {

constexpr auto kRescan = std::chrono::seconds(1);

void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// RtMidi reports what goes wrong on standard error unless it has a callback; ours says what
// matters itself (a port that cannot be opened simply stays closed).
void quiet_rtmidi(RtMidiError::Type, const std::string&, void*) {}

// Whether the sequencer can be opened, asked before RtMidi, which would print ALSA's and its
// own complaints before throwing. ALSA's are hushed for the question only.
bool sequencer_there(std::string* error)
{
    snd_lib_error_set_handler(quiet_alsa);
    snd_seq_t* seq = nullptr;
    const int rc = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    if (rc < 0) {
        if (error)
            *error = std::string("no ALSA sequencer (") + snd_strerror(rc) + ")";
        return false;
    }
    snd_seq_close(seq);
    return true;
}

}  // namespace

struct MidiInput::Impl {
    NoteInbox& inbox;
    std::string program, client;
    std::unique_ptr<RtMidiIn> lister;                      // lists the ports; opens none
    std::map<std::string, std::unique_ptr<RtMidiIn>> open;  // by port name; watcher's only
    mutable std::mutex names_mutex;                        // guards names (read by ports())
    std::vector<std::string> names;
    std::thread watcher;
    std::mutex stop_mutex;
    std::condition_variable stop_cv;
    bool stopping = false;

    Impl(NoteInbox& in, std::string prog) : inbox(in), program(std::move(prog)) {}

    // RtMidi's input thread, one a port.
    static void on_message(double, std::vector<unsigned char>* message, void* user)
    {
        const auto at = std::chrono::steady_clock::now();
        if (!message)
            return;
        if (const std::optional<NoteOn> n = note_on_of(message->data(), message->size()))
            static_cast<Impl*>(user)->inbox.post({n->note, n->velocity, at});
    }

    // Opens the ports that are new and closes those that went away.
    void scan()
    {
        std::vector<std::string> now;
        const unsigned count = lister->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            now.push_back(lister->getPortName(i));
        for (auto it = open.begin(); it != open.end();) {
            if (std::find(now.begin(), now.end(), it->first) == now.end()) {
                std::fprintf(stderr, "%s: MIDI: %s is gone\n", program.c_str(), it->first.c_str());
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        for (unsigned i = 0; i < now.size(); ++i) {
            const std::string& name = now[i];
            if (name.empty() || open.count(name))
                continue;
            try {
                auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, client, 100);
                in->setErrorCallback(quiet_rtmidi);
                // Ports may have come or gone since the list: open this one only by its own number.
                if (in->getPortName(i) != name)
                    continue;
                in->ignoreTypes(true, true, true);
                in->setCallback(&Impl::on_message, this);
                in->openPort(i, "keys");
                if (!in->isPortOpen())
                    continue;
                std::fprintf(stderr, "%s: MIDI: playing from %s\n", program.c_str(), name.c_str());
                open.emplace(name, std::move(in));
            } catch (const std::exception&) {
                // Stays closed; the next scan tries again.
            }
        }
        std::lock_guard<std::mutex> lock(names_mutex);
        names.clear();
        for (const auto& [name, in] : open)
            names.push_back(name);
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(stop_mutex);
        while (!stop_cv.wait_for(lock, kRescan, [this] { return stopping; })) {
            lock.unlock();
            try {
                scan();
            } catch (const std::exception&) {
                // A list that could not be read: the next scan tries again.
            }
            lock.lock();
        }
    }
};

MidiInput::MidiInput(NoteInbox& inbox, std::string program)
    : impl_(std::make_unique<Impl>(inbox, std::move(program)))
{
}

MidiInput::~MidiInput()
{
    if (impl_->watcher.joinable()) {
        {
            std::lock_guard<std::mutex> lock(impl_->stop_mutex);
            impl_->stopping = true;
        }
        impl_->stop_cv.notify_all();
        impl_->watcher.join();
    }
    // Each port's destructor stops its input thread before the inbox can go.
    impl_->open.clear();
    impl_->lister.reset();
}

bool MidiInput::open(const std::string& client, std::string* error)
{
    if (impl_->lister)
        return true;
    if (!sequencer_there(error))
        return false;
    try {
        impl_->client = client;
        impl_->lister = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, client, 100);
        impl_->lister->setErrorCallback(quiet_rtmidi);
        impl_->scan();
    } catch (const std::exception& e) {
        impl_->open.clear();
        impl_->lister.reset();
        if (error)
            *error = e.what();
        return false;
    }
    impl_->watcher = std::thread([this] { impl_->watch(); });
    return true;
}

std::vector<std::string> MidiInput::ports() const
{
    std::lock_guard<std::mutex> lock(impl_->names_mutex);
    return impl_->names;
}

}  // namespace lk
