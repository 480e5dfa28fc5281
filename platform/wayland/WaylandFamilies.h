#pragma once

#include "platform/wayland/WaylandParts.h"

#include <memory>

namespace wk::wayland {

// Text through one part, the paste key through another.
class TextAndPasteKeys final : public WaylandKeys {
public:
    TextAndPasteKeys(std::unique_ptr<WaylandKeys> text, std::unique_ptr<WaylandKeys> paste);
    bool IsReady() const override { return text_->IsReady(); }
    QString Problem() const override { return text_->Problem(); }
    TypingResult Type(const QList<TypedChar>& chars, const Check& check) override { return text_->Type(chars, check); }
    bool PressKey(SpecialKey key) override;
    void BeforeOwnCopy() override { paste_->BeforeOwnCopy(); }
    WaylandKeys& Text() { return *text_; }
    WaylandKeys& Paste() { return *paste_; }

private:
    std::unique_ptr<WaylandKeys> text_;
    std::unique_ptr<WaylandKeys> paste_;
};

// How this desktop's windows are followed and typed into: the parts of the first desktop
// family whose protocols the compositor offers. When none fits, the parts hold the first
// family's, not ready, with the reason in their Problem().
struct WaylandParts {
    std::unique_ptr<WaylandWindowList> windows;
    std::unique_ptr<WaylandKeys> keys;
    bool Ready() const { return windows && keys && windows->IsReady() && keys->IsReady(); }
    QString Problem() const;
};

// Connects to $WAYLAND_DISPLAY.
WaylandParts OpenWaylandParts();

} // namespace wk::wayland
