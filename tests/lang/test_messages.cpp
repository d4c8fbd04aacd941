/*
 * Checks the message table that msg() reads. It starts Russian, switches to English with no way
 * back within the run, and a repeated switch changes nothing. Every entry from 1 to
 * Messages::count has text, and numbers outside that range give an empty string. Both tests share
 * one process, so the first must run before anything else switches.
 */
#include "lang/Messages.h"

#include <gtest/gtest.h>

// One process runs these in order: the Russian checks must come before the switch,
// because the switch cannot be undone within a run.
TEST(Messages, RussianFromStartThenEnglishForGood)
{
    ASSERT_FALSE(Messages::isEnglish());
    EXPECT_EQ(msg(Msg::PortFailed), QStringLiteral("Невозможно открыть Com-порт"));
    EXPECT_EQ(msg(Msg::NoData), QStringLiteral("Нет данных"));
    EXPECT_EQ(msg(Msg::ClearExternalQuestion),
              QStringLiteral("Вы действительно хотите удалить все данные панели \"Внешние данные\" ?"));
    // The message table holds this entry as it stands, including its first letter, and the test
    // pins it so the entry is not silently retyped.
    EXPECT_EQ(msg(Msg::MeterExists).at(0), QChar(u'C')) << "MeterExists (65) starts with a Latin C";
    EXPECT_EQ(
        msg(Msg::RestartQuestion),
        QStringLiteral("Изменения вступят в силу после перезапуска программы.\r\nПерезапустить программу сейчас?"));

    Messages::switchToEnglish();
    EXPECT_EQ(msg(Msg::PortFailed), QStringLiteral("Impossible to open COM -port"));
    // The English entry keeps a leading Cyrillic letter, and the test pins that exactly as stored.
    EXPECT_EQ(msg(Msg::FieldNominalCurrent), QStringLiteral("НNominal current"));
    EXPECT_EQ(msg(Msg::FieldNominalCurrent).at(0), QChar(0x041D))
        << "FieldNominalCurrent (12) starts with a Cyrillic letter";
    EXPECT_EQ(msg(Msg::RestartQuestion),
              QStringLiteral("Changes shall appear after program reset.\r\nReset program now?"));

    // A second switch must be harmless: texts stay English and isEnglish stays true.
    Messages::switchToEnglish();
    EXPECT_EQ(msg(Msg::ErrorCaption), QStringLiteral("Error"));
    EXPECT_TRUE(Messages::isEnglish());
}

TEST(Messages, EveryEntryHasTextAndOutOfRangeIsEmpty)
{
    // Entries are numbered from 1 up to and including Messages::count, so the loop uses <=.
    for (int n = 1; n <= Messages::count; ++n)
        EXPECT_FALSE(Messages::text(n).isEmpty()) << n;
    // 0 and 70 lie outside the table, and text() answers them with an empty string rather than
    // failing.
    EXPECT_TRUE(Messages::text(0).isEmpty());
    EXPECT_TRUE(Messages::text(70).isEmpty());
}
