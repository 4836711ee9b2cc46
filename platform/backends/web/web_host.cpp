// The web backend's host: tagged lines on the console and in the bridge's log, addresses
// opened by the browser.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/backends/web/web_backend.h"

namespace lk {

void WebHost::line(std::string_view tag, std::string_view text)
{
    std::string l(tag);
    if (!text.empty()) {
        l += ' ';
        l += text;
    }
    EM_ASM({ console.log(UTF8ToString($0)); }, l.c_str());
    lines_ += l;
    lines_ += '\n';
    // A page nobody reads the log of keeps only its recent lines.
    if (lines_.size() > (1u << 20))
        lines_.erase(0, lines_.size() / 2);
}

void WebHost::log(std::string_view l) { line("log", l); }
void WebHost::scene_loaded(std::string_view n) { line("scene", n); }
void WebHost::ad(std::string_view l) { line("ad", l); }

void WebHost::open_url(std::string_view a)
{
    line("url", a);
    const std::string url(a);
    // Only web addresses: anything else (javascript:, file:) could run or open local things.
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        diagnostic("cannot open " + url + ": not a web address");
        return;
    }
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
}

void WebHost::quit()
{
    line("quit", "");
    // The page goes back past its own history entry (web/app.js), and a tab or installed app
    // window opened at this page may be closed by it; any other stays open (the browser
    // refuses), and the app goes on running in it.
    EM_ASM({
        if (globalThis.lkLeave) globalThis.lkLeave();
        window.close();
    });
}

void WebHost::diagnostic(std::string_view l)
{
    const std::string text = program_ + ": " + std::string(l);
    EM_ASM({ console.warn(UTF8ToString($0)); }, text.c_str());
}

// Local storage may be missing or refuse (a private window, storage turned off): then the
// settings live as long as the page.
EM_JS(char*, lk_settings_read, (const char* key), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null)
            return 0;
        var n = lengthBytesUTF8(v) + 1;
        var at = _malloc(n);
        stringToUTF8(v, at, n);
        return at;
    } catch (e) {
        return 0;
    }
});

// Null when the text is kept; otherwise why not, as the browser says it (freed by the caller).
EM_JS(char*, lk_settings_write, (const char* key, const char* text), {
    var why;
    try {
        var store = window.localStorage;
        if (!store)
            why = "the browser keeps no local storage for this page";
        else {
            store.setItem(UTF8ToString(key), UTF8ToString(text));
            return 0;
        }
    } catch (e) {
        var name = e && e.name;
        if (name === "QuotaExceededError" || name === "NS_ERROR_DOM_QUOTA_REACHED")
            why = "the browser's storage for this page is full";
        else if (name === "SecurityError")
            why = "the browser keeps no local storage for this page (it is turned off for it)";
        else
            why = "the browser refused to keep it (" + String((e && e.message) || e) + ")";
    }
    var n = lengthBytesUTF8(why) + 1;
    var at = _malloc(n);
    stringToUTF8(why, at, n);
    return at;
});

std::string WebHost::read_settings()
{
    const std::string key = program_ + ".settings";
    char* text = lk_settings_read(key.c_str());
    if (!text)
        return "";
    std::string out(text);
    std::free(text);
    return out;
}

bool WebHost::write_settings(std::string_view text, std::string* error)
{
    const std::string key = program_ + ".settings", value(text);
    char* why = lk_settings_write(key.c_str(), value.c_str());
    if (!why)
        return true;
    if (error)
        *error = why;
    std::free(why);
    return false;
}

std::string WebHost::take_lines()
{
    std::string out;
    out.swap(lines_);
    return out;
}

void WebHost::listen_to_midi(bool on)
{
    EM_ASM({ if (globalThis.lkMidiWanted) globalThis.lkMidiWanted(!!$0); }, on ? 1 : 0);
}

}  // namespace lk

namespace lk {

// The device's share sheet where the browser can share files (a phone), else a download. The
// grown-up's tap that asked is still the page's last gesture, which both need.
EM_JS(int, lk_share_file, (const char* name, const uint8_t* bytes, size_t size), {
    var file_name = UTF8ToString(name);
    var file = new File([HEAPU8.slice(bytes, bytes + size)], file_name, {type: "audio/wav"});
    var download = function() {
        var url = URL.createObjectURL(file);
        var a = document.createElement("a");
        a.href = url;
        a.download = file_name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
    };
    try {
        if (navigator.canShare && navigator.canShare({files: [file]})) {
            navigator.share({files: [file], title: file_name}).catch(function(e) {
                if (!e || e.name !== "AbortError")
                    download();
            });
            return 1;
        }
    } catch (e) {
    }
    download();
    return 0;
});

bool WebHost::share_file(std::string_view name, std::span<const uint8_t> bytes, std::string* said)
{
    const std::string n(name);
    const bool sheet = lk_share_file(n.c_str(), bytes.data(), bytes.size()) != 0;
    if (said)
        *said = sheet ? "offered to share as " + n : "downloaded as " + n;
    return true;
}

}  // namespace lk
