#include "app/headless_app.h"

#include "platform/backends/headless/layout_report.h"
#include "platform/backends/headless/painter.h"

namespace lk {

HeadlessApp::HeadlessApp(const std::string& data_dir, std::ostream& out, std::ostream& diagnostics, double fps,
                         const std::string& audio_out)
    : parts_(data_dir, ClipLoading::exact), driver_(parts_.registry, out, diagnostics)
{
    driver_.set_diagnostic_prefix("littlekeys: ");
    parts_.make_app(driver_, true);
    std::unique_ptr<WavWriter> wav;
    if (!audio_out.empty())
        wav = std::make_unique<WavWriter>(audio_out, static_cast<int>(parts_.audio.output_rate()), 2);
    runner_ = std::make_unique<HeadlessRunner>(*parts_.app, fps, &parts_.audio, std::move(wav));
    driver_.attach(*parts_.app, *runner_);
    // The driver's `note` plays the keys as a MIDI keyboard does in the window.
    driver_.set_input(parts_.input);
    // The driver's `shot`: the frame as a window would show it, painted into a file.
    auto painter = parts_.font ? std::make_shared<SoftPainter>(parts_.font) : std::make_shared<SoftPainter>(font_path(data_dir));
    driver_.shot = [this, painter](const std::string& path, int width, int height) {
        DrawList list;
        parts_.draw_frame(width, height, list);
        std::string error;
        return painter->write_png(list, path, &error) ? "" : error;
    };
    // The driver's `layout`: what that frame offers a finger and an eye.
    driver_.layout = [this, painter](int width, int height, std::vector<std::string>& lines) {
        // Asked to be turned: the request covers the screen, and nothing can be reached.
        if (parts_.app->needs_turn(static_cast<float>(width), static_cast<float>(height))) {
            lines.push_back("area TurnDevice 0.0 0.0 " + std::to_string(width) + ".0 " + std::to_string(height) + ".0");
            return std::string();
        }
        DrawList list;
        parts_.draw_frame(width, height, list);
        std::string error;
        return layout_report(*parts_.app->scene(), list, *painter, lines, &error) ? "" : error;
    };
}

HeadlessApp::~HeadlessApp()
{
    runner_->finish();
    runner_.reset();
    parts_.app.reset();  // before the driver, its host
}

}  // namespace lk
