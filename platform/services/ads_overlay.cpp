#include "platform/services/ads_overlay.h"

#include <algorithm>

namespace lk {

void add_ads_overlay(const AdsService& ads, DrawList& list)
{
    const float w = static_cast<float>(list.width), h = static_cast<float>(list.height);
    if (const BannerAd* banner = ads.banner(); banner && banner->loaded()) {
        const SceneObject* panel = ads.banner_area();
        const PixelRect area = panel ? screen_rect(*panel, w, h) : PixelRect{0, h * 0.9f, w, h * 0.1f};
        DrawCmd pill;
        pill.rect.h = area.h * 0.6f;
        pill.rect.w = std::min(area.w * 0.9f, pill.rect.h * 6);
        pill.rect.x = area.x + (area.w - pill.rect.w) / 2;
        pill.rect.y = area.y + (area.h - pill.rect.h) / 2;
        pill.color = {0.2f, 0.2f, 0.25f, 0.85f};
        pill.corner = pill.rect.h / 2;
        DrawCmd label;
        label.kind = DrawCmd::Kind::text;
        label.rect = pill.rect;
        label.color = {1, 1, 1, 1};
        label.text = "Test banner";
        label.text_px = pill.rect.h * 0.55f;
        list.cmds.push_back(pill);
        list.cmds.push_back(label);
    }
    if (ads.showing()) {
        DrawCmd back;
        back.rect = {0, 0, w, h};
        back.color = {0.12f, 0.14f, 0.2f, 1};
        DrawCmd card;
        card.rect = {w * 0.15f, h * 0.2f, w * 0.7f, h * 0.6f};
        card.color = {0.96f, 0.96f, 0.98f, 1};
        card.corner = std::min(card.rect.w, card.rect.h) * 0.08f;
        DrawCmd title;
        title.kind = DrawCmd::Kind::text;
        title.rect = {card.rect.x, card.rect.y + card.rect.h * 0.25f, card.rect.w, card.rect.h * 0.3f};
        title.color = {0.12f, 0.14f, 0.2f, 1};
        title.text = "Test advertisement";
        title.text_px = h * 0.09f;
        DrawCmd hint = title;
        hint.rect = {card.rect.x, card.rect.y + card.rect.h * 0.6f, card.rect.w, card.rect.h * 0.2f};
        hint.color = {0.4f, 0.42f, 0.48f, 1};
        hint.text = "Tap to close";
        hint.text_px = h * 0.05f;
        list.cmds.push_back(back);
        list.cmds.push_back(card);
        list.cmds.push_back(title);
        list.cmds.push_back(hint);
    }
}

}  // namespace lk
