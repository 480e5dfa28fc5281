/*
 * Takes typed characters and key presses into `typed` instead of sending them anywhere, and logs
 * each attempt in `calls`. Type goes ahead only when its target is the session's `focused` window,
 * while both Type and PressKey refuse when modifiers are held.
 */
#include "platform/fake/FakeKeyboard.h"

using namespace Qt::StringLiterals;

namespace wk {

namespace {

QString Id(WindowId id)
{
    return QString::number(id);
}

QString KeyName(SpecialKey key)
{
    switch (key) {
    case SpecialKey::Return: return u"Return"_s;
    case SpecialKey::Tab: return u"Tab"_s;
    case SpecialKey::Paste: return u"Paste"_s;
    }
    return QString();
}

} // namespace

TypingResult FakeKeyboard::Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape)
{
    QString text;
    for (const TypedChar& c : chars)
        text += QString::fromUcs4(&c.ch, 1);
    calls << u"Type "_s + Id(focus) + u' ' + text;
    typings.append(chars);
    TypingResult result;
    // A target of 0 is refused even if `focused` is 0 too. The attempt has been recorded by then.
    if (!focus || focus != focused) {
        result.stop = TypingResult::Stop::FocusLost;
        return result;
    }
    if (modifiersHeld) {
        result.stop = TypingResult::Stop::ModifiersHeld;
        return result;
    }
    for (const TypedChar& c : chars) {
        typed += QString::fromUcs4(&c.ch, 1);
        ++result.sent;
        // Earlier typing counts as well: with "ab" in `typed` and escapeAfter 3, typing "cd" with
        // stopOnEscape sends only "c". `escapeDown` then stays set for later calls.
        if (escapeAfter >= 0 && typed.size() >= escapeAfter)
            escapeDown = true;
        if (stopOnEscape && escapeDown) {
            result.stop = TypingResult::Stop::Escape;
            break;
        }
    }
    return result;
}

bool FakeKeyboard::PressKey(SpecialKey key)
{
    calls << u"PressKey "_s + KeyName(key);
    if (modifiersHeld)
        return false;
    if (key == SpecialKey::Return)
        typed += u'\r';
    else if (key == SpecialKey::Tab)
        typed += u'\t';
    else
        typed += clipboard;
    return true;
}

bool FakeKeyboard::IsEscapeDown()
{
    return escapeDown;
}

void FakeKeyboard::ResetInputMethod()
{
    calls << u"ResetInputMethod"_s;
}

} // namespace wk
