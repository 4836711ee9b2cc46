#include "codec.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstdlib>
#include <stdexcept>

#include "dsp.h"

extern "C" int stb_vorbis_decode_filename(const char* filename, int* channels, int* sample_rate, short** output);

namespace assets {

uint32_t serial_for(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

namespace {

void append_page(std::vector<unsigned char>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<unsigned char> encode_vorbis(const std::vector<int16_t>& pcm, const EncodeOptions& options)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, options.quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("vorbisenc: cannot set up the encoder");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    if (!options.title.empty())
        vorbis_comment_add_tag(&vc, "TITLE", options.title.c_str());

    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(options.serial));

    std::vector<unsigned char> out;
    ogg_page page;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Audio starts on a fresh page, as players expect.
    while (ogg_stream_flush(&os, &page) != 0)
        append_page(out, page);

    bool eos = false;
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    append_page(out, page);
                    eos = ogg_page_eos(&page) != 0;
                }
            }
        }
    };

    constexpr size_t kChunk = 4096;
    for (size_t at = 0; at < pcm.size(); at += kChunk) {
        const size_t n = std::min(kChunk, pcm.size() - at);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            buffer[0][i] = static_cast<float>(pcm[at + i] / 32768.0);
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Zero samples written marks the end; the last page's granule then carries the exact length.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (!eos && ogg_stream_flush(&os, &page) != 0) {
        append_page(out, page);
        eos = ogg_page_eos(&page) != 0;
    }

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

Decoded decode_with_stb(const std::string& path)
{
    Decoded d;
    short* data = nullptr;
    const int frames = stb_vorbis_decode_filename(path.c_str(), &d.channels, &d.rate, &data);
    if (frames < 0 || !data) {
        d.error = "stb_vorbis cannot decode";
        return d;
    }
    d.pcm.resize(static_cast<size_t>(frames));
    for (size_t i = 0; i < d.pcm.size(); ++i)
        d.pcm[i] = data[i * static_cast<size_t>(d.channels)];
    std::free(data);
    d.ok = true;
    return d;
}

Decoded decode_with_vorbisfile(const std::string& path)
{
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        d.error = "vorbisfile cannot open";
        return d;
    }
    const vorbis_info* vi = ov_info(&vf, -1);
    d.channels = vi->channels;
    d.rate = static_cast<int>(vi->rate);
    std::vector<char> buf(8192);
    int section = 0;
    for (;;) {
        const long got = ov_read(&vf, buf.data(), static_cast<int>(buf.size()), 0, 2, 1, &section);
        if (got == 0)
            break;
        if (got < 0) {
            d.error = "vorbisfile read error";
            ov_clear(&vf);
            return d;
        }
        const auto* s = reinterpret_cast<const int16_t*>(buf.data());
        const size_t frames = static_cast<size_t>(got) / (2 * static_cast<size_t>(d.channels));
        for (size_t i = 0; i < frames; ++i)
            d.pcm.push_back(s[i * static_cast<size_t>(d.channels)]);
    }
    ov_clear(&vf);
    d.ok = true;
    return d;
}

}  // namespace assets
