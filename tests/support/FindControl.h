#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace wk::test {

// A window's control by its object name; a missing one fails the test (and is null).
template <class T>
T* FindControl(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace wk::test
