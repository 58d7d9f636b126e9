// Every Alt+letter of Ondrel's windows acts: no two texts of one window, or of one menu, share
// a key, in Japanese and in English.
#include "lister/gui/about_form.h"
#include "lister/gui/setting_form.h"
#include "main_form_fixture.h"
#include "tests/shared_gui/mnemonics.h"
#include "tests/shared_gui/shown_texts.h"

#include <QCheckBox>
#include <memory>
#include <optional>

namespace {

class MnemonicsTest : public MainFormFixture {};

TEST_F(MnemonicsTest, NoTwoTextsOfAWindowOrMenuShareAKeyInEitherLanguage) {
    for (const bool english : {false, true}) {
        std::optional<guitest::EnglishWindows> translation;
        if (english)
            translation.emplace(QStringLiteral("ondrel"));
        auto& window = Open();
        // The dialogs belong to the window and go with it.
        auto* settings =
            new lister::gui::TSettingForm(window.Settings(), window.Profile(), &window);
        auto* about = new lister::gui::TAboutForm(&window);
        const QWidget* windows[] = {&window, settings, about};
        int withMnemonics = 0;
        for (const QWidget* each : windows) {
            EXPECT_EQ(guitest::MnemonicClashes(each), QStringList())
                << (english ? "English " : "Japanese ") << each->objectName().toStdString();
            for (const QObject* child : each->findChildren<QObject*>())
                withMnemonics += child->property("text").toString().contains(QLatin1Char('&'));
        }
        // The table looked at real texts: the settings dialog alone has a dozen mnemonics.
        EXPECT_GE(withMnemonics, 12) << (english ? "English" : "Japanese");
        form.reset();
    }
}

TEST(MnemonicsHelperTest, FindsTheKeyAndTellsAClash) {
    EXPECT_EQ(guitest::MnemonicOf(QStringLiteral("E&xit")), QChar('X'));
    EXPECT_EQ(guitest::MnemonicOf(QStringLiteral("Save && &quit")), QChar('Q'));
    EXPECT_TRUE(guitest::MnemonicOf(QStringLiteral("R&&D")).isNull());
    QWidget window;
    window.setObjectName(QStringLiteral("W"));
    auto* a = new QCheckBox(QStringLiteral("Image size in &pixels"), &window);
    auto* b = new QCheckBox(QStringLiteral("Also treat &PNG as images"), &window);
    (void)a;
    (void)b;
    EXPECT_EQ(guitest::MnemonicClashes(&window).size(), 1);
}

} // namespace
