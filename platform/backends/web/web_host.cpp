// The web backend's host: tagged lines on the console and in the bridge's log, addresses
// opened by the browser.
#include <emscripten.h>

#include <string>

#include "platform/backends/web/web_backend.h"

namespace lk {

void WebHost::line(std::string_view tag, std::string_view text)
{
    std::string l(tag);
    l += ' ';
    l += text;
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
    std::string l = "quit";
    EM_ASM({ console.log(UTF8ToString($0)); }, l.c_str());
    lines_ += "quit\n";
    // A tab or installed app window opened at this page may be closed by it; any other stays
    // open (the browser refuses), and the app goes on running in it.
    EM_ASM({ window.close(); });
}

void WebHost::diagnostic(std::string_view l)
{
    const std::string text = program_ + ": " + std::string(l);
    EM_ASM({ console.warn(UTF8ToString($0)); }, text.c_str());
}

std::string WebHost::take_lines()
{
    std::string out;
    out.swap(lines_);
    return out;
}

}  // namespace lk
