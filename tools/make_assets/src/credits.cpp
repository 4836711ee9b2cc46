#include "credits.h"

#include <sstream>

namespace assets {

namespace {

void table(std::ostringstream& o, const std::vector<CreditLine>& lines)
{
    o << "| file | source |\n|---|---|\n";
    for (const auto& l : lines)
        o << "| `" << l.what << "` | " << l.source << " |\n";
    o << "\n";
}

}  // namespace

std::string render_credits(const Credits& c)
{
    std::ostringstream o;
    o << "# Sound credits\n\n"
         "Every sound in this folder is made by `tools/make_assets` (rebuild with\n"
         "`tools/make_assets.sh`); none is recorded or taken from elsewhere as is. Sounds from the\n"
         "soundfont are rendered offline at 48 kHz with libfluidsynth, mixed to mono, trimmed,\n"
         "faded and level-matched, then encoded as Ogg Vorbis with libvorbis.\n\n"
         "GM program numbers below are 0-based, as sent in a MIDI program change; the quoted name\n"
         "is the preset's name in the soundfont.\n\n";

    o << "## Keyboard instruments\n\n"
         "One file per key, C3 to E4 (MIDI 48 to 64); `_1` names the sharp above (`C3_1` is C#3).\n"
         "Rendered from **FluidR3_GM** (`" << c.soundfont_path << "`), sounding at the key's own\n"
         "pitch unless noted (piano C3 = 130.8 Hz); each clip starts within 0.5 ms of its onset and\n"
         "fades to silence.\n\n";
    table(o, c.instruments);

    o << "## Cat\n\n";
    table(o, c.cat);

    o << "## Loops\n\n" << c.loops_intro << "\n\n";
    table(o, c.loops);

    o << "## Effects\n\n";
    table(o, c.fx);

    o << "## Demo tunes\n\n" << c.demos_intro << "\n\n";
    table(o, c.demos);

    o << "The fonts have credits of their own, in `fonts/CREDITS.md`.\n\n";

    o << "## FluidR3_GM soundfont\n\n"
         "Author: Frank Wen, with the contributors named below. Released under the MIT licence.\n"
         "Packaged for Debian as `fluid-soundfont-gm`; its copyright file, reproduced as the licence\n"
         "asks:\n\n```text\n"
      << c.licence_text;
    if (!c.licence_text.empty() && c.licence_text.back() != '\n')
        o << "\n";
    o << "```\n";
    return o.str();
}

}  // namespace assets
