// The SDL backend's host: what the app does, printed, and web addresses opened by SDL.
#include <SDL.h>

#include <iostream>

#include "platform/backends/sdl/sdl_backend.h"
#include "platform/services/user_files.h"

namespace lk {

bool open_web_address(std::string_view address, std::string* error)
{
    const std::string url(address);
    if (!(url.starts_with("https://") || url.starts_with("http://"))) {
        if (error)
            *error = "not a web address";
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    return true;
}

void SdlHost::log(std::string_view l) { std::cout << "log " << l << std::endl; }
void SdlHost::scene_loaded(std::string_view n) { std::cout << "scene " << n << std::endl; }
void SdlHost::open_url(std::string_view a)
{
    std::cout << "url " << a << std::endl;
    std::string error;
    if (!open_web_address(a, &error))
        std::cerr << program_ << ": cannot open " << a << ": " << error << std::endl;
}
void SdlHost::quit() { std::cout << "quit" << std::endl; }
void SdlHost::ad(std::string_view l) { std::cout << "ad " << l << std::endl; }
void SdlHost::diagnostic(std::string_view l) { std::cerr << program_ << ": " << l << std::endl; }

std::string SdlHost::read_settings()
{
    std::string error;
    std::string text = settings_.read(&error);
    if (!error.empty())
        diagnostic("settings not read, defaults used: " + error);
    return text;
}

bool SdlHost::write_settings(std::string_view text, std::string* error) { return settings_.write(text, error); }

bool SdlHost::share_file(std::string_view name, std::span<const uint8_t> bytes, std::string* said)
{
    const std::string music = music_folder();
    if (!keep_user_file(music.empty() || share_folder_.empty() ? "" : music + "/" + share_folder_, name, bytes, said))
        return false;
    if (said)
        *said = "saved in " + *said;
    return true;
}

}  // namespace lk
