// What the program builds into itself: its icons.
#include <gtest/gtest.h>

#include <QIcon>

TEST(Resources, ProgramIconIsBuiltIn) {
    EXPECT_FALSE(QIcon(QStringLiteral(":/mirvane/mirvane.png")).isNull());
    EXPECT_FALSE(QIcon(QStringLiteral(":/mirvane/mirvane-32.png")).pixmap(32, 32).isNull());
}
