/*
 * Compiles generated keymaps with xkbcommon and asks a keyboard state what each key gives, as a
 * Wayland client would. ExpectKeys carries the checks: it turns characters into keysyms, has the
 * keymap text made from them, compiles it and walks the keycodes in the order of the cases. The
 * tests hand it mixed characters, none at all, and as many as one keymap takes. The last test
 * needs no keymap and tries typing with no display to connect to.
 */
#include "platform/wayland/Keymap.h"
#include "platform/wayland/WaylandTyping.h"
#include "platform/x11/Keysyms.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>
#include <vector>

namespace wk::wayland {
namespace {

using Context = std::unique_ptr<xkb_context, decltype(&xkb_context_unref)>;
using Keymap = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;
using State = std::unique_ptr<xkb_state, decltype(&xkb_state_unref)>;

// Compiles the text as a client does: no include path, so nothing outside it is read.
Keymap Compile(const QByteArray& text)
{
    // Made once and kept for the whole run; a compiled keymap holds its own reference to it.
    static Context context(xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)),
                           &xkb_context_unref);
    return Keymap(xkb_keymap_new_from_string(context.get(), text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS),
                  &xkb_keymap_unref);
}

std::string Utf8(xkb_state* state, xkb_keycode_t keycode)
{
    // A key that gives no text leaves an empty string here.
    char buffer[64] = {};
    xkb_state_key_get_utf8(state, keycode, buffer, sizeof buffer);
    return buffer;
}

struct Case {
    char32_t ch;
    std::string utf8;  // what a client makes of the key
};

// Checks every key of the keymap made for `cases`, in order, with no modifier and with Caps
// Lock locked (a compositor that shares the lock between keyboards must not capitalise them).
void ExpectKeys(const std::vector<Case>& cases)
{
    std::vector<quint32> keysyms;
    for (const Case& c : cases)
        keysyms.push_back(x11::KeysymFor(c.ch));
    const QByteArray text = KeymapText(keysyms);
    // back() looks at the last counted byte, so the terminating zero has to be part of the array's
    // size, not just the one QByteArray keeps behind its data.
    ASSERT_EQ(text.back(), '\0');
    const Keymap keymap = Compile(text);
    ASSERT_TRUE(keymap) << text.constData();
    // Keys are numbered without gaps, so three characters must reach at least kFirstCharKeycode +
    // 2. With no characters the bound falls to the keycode just before the first character key.
    EXPECT_GE(xkb_keymap_max_keycode(keymap.get()), xkb_keycode_t(kFirstCharKeycode + int(cases.size()) - 1));
    EXPECT_LE(xkb_keymap_max_keycode(keymap.get()), xkb_keycode_t(kLastKeycode));
    const State state(xkb_state_new(keymap.get()), &xkb_state_unref);

    // The wake key must exist for pressing yet type nothing, so it has neither a keysym nor text.
    EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), kWakeKeycode), xkb_keysym_t(XKB_KEY_NoSymbol));
    EXPECT_EQ(Utf8(state.get(), kWakeKeycode), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto keycode = xkb_keycode_t(kFirstCharKeycode + int(i));
        EXPECT_EQ(xkb_state_key_get_one_sym(state.get(), keycode), keysyms[i]) << "key " << i;
        EXPECT_EQ(Utf8(state.get(), keycode), cases[i].utf8) << "key " << i;
    }
    const auto lock = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_CAPS);
    ASSERT_NE(lock, XKB_MOD_INVALID);
    // The third mask is the locked one, which is how Caps Lock reaches a client; the depressed and
    // latched masks stay zero.
    xkb_state_update_mask(state.get(), 0, 0, 1u << lock, 0, 0, 0);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Utf8(state.get(), xkb_keycode_t(kFirstCharKeycode + int(i))), cases[i].utf8) << "key " << i << " with Caps Lock";
}

TEST(WaylandKeymapTest, EveryKindOfCharacterComesOutOfItsKey)
{
    ExpectKeys({
        {U'a', "a"}, {U'Z', "Z"}, {U'0', "0"}, {U'9', "9"}, {U' ', " "}, {U'!', "!"}, {U'"', "\""},
        {U'\\', "\\"}, {U'{', "{"}, {U']', "]"}, {U'~', "~"}, {U'<', "<"}, {U';', ";"},
        {U'\t', "\t"}, {U'\r', "\r"},
        {U'é', "é"}, {U'ß', "ß"}, {U'×', "×"}, {0xa0, "\u00a0"},
        {U'あ', "あ"}, {U'ア', "ア"}, {U'ｶ', "ｶ"}, {U'ー', "ー"}, {U'、', "、"}, {U'。', "。"},
        {U'漢', "漢"}, {U'字', "字"}, {U'𠮷', "𠮷"}, {U'😀', "😀"}, {U'👍', "👍"}, {U'€', "€"},
        {U'Ω', "Ω"}, {U'ж', "ж"}, {U'　', "　"}, {0x200b, "\u200b"}, {0xfffd, "\ufffd"},
    });
}

TEST(WaylandKeymapTest, NoKeysGivesOnlyTheWakeKey)
{
    ExpectKeys({});
}

TEST(WaylandKeymapTest, AFullKeymapHoldsEveryKeycodeUpToTheLast)
{
    std::vector<Case> cases;
    // The ranges do not overlap: 85 gives the last hiragana, 86 the first katakana and 172 the
    // first kanji. As no character repeats, a key that got its neighbour's character fails the
    // check.
    for (int i = 0; i < kKeysPerKeymap; ++i) {
        // 86 hiragana, 86 katakana, then kanji
        const char32_t ch = i < 86 ? U'ぁ' + char32_t(i) : i < 172 ? U'ァ' + char32_t(i - 86) : U'一' + char32_t(i - 172);
        const QByteArray utf8 = QString::fromUcs4(&ch, 1).toUtf8();
        cases.push_back({ch, utf8.toStdString()});
    }
    ExpectKeys(cases);
}

TEST(WaylandKeymapTest, WithoutADesktopNothingIsSentAndTheUserIsToldWhy)
{
    WaylandTyping typing("wakuran-no-such-display");
    EXPECT_FALSE(typing.IsReady());
    EXPECT_TRUE(typing.Problem().contains(u"wakuran-no-such-display")) << typing.Problem().toStdString();
    // The control character 0x01 accounts for the 1 in the result: it is counted as untypable even
    // though there is no keyboard. The two ordinary characters are neither sent nor counted there.
    const TypingResult result = typing.Type({{U'a', {}}, {0x01, {}}, {U'あ', {}}});
    EXPECT_EQ(result, (TypingResult{0, 1, TypingResult::Stop::NoKeyboard}));
    EXPECT_FALSE(typing.PressKey(SpecialKey::Return));
}

} // namespace
} // namespace wk::wayland
