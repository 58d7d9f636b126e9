// The language the windows speak. Their texts are written in Japanese and stay so for a user whose
// desktop is in Japanese; everyone else gets the English translation built into each program.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace shared::gui {

enum class UiLanguage { Japanese, English };

// The user's languages in order of preference (QLocale::uiLanguages: LANGUAGE, else LC_ALL,
// LC_MESSAGES, LANG): the first that is Japanese or English decides, as gettext falls back along
// LANGUAGE; a list with neither (German, or the C locale) gets English.
UiLanguage ChooseUiLanguage(const QStringList& uiLanguages);
// The choice for the environment the program runs in.
UiLanguage SystemUiLanguage();

// Installs the texts for `language` on the application: for English the program's translation
// (":/i18n/<program>_en.qm", built in) and nothing of Qt's, whose own texts are English; for
// Japanese Qt's own Japanese texts (buttons, file dialogs) when they are installed. Replaces what
// an earlier call installed. Windows take their texts when they are made, so call this first.
void InstallTranslations(const QString& program, UiLanguage language);
// Takes away what InstallTranslations installed: every text is its Japanese source again.
void RemoveTranslations();
// The language last installed (Japanese until InstallTranslations says otherwise).
UiLanguage InstalledUiLanguage();

// The help text for the installed language: "<program>.TXT" in Japanese, "<program>_en.TXT" in
// English, beside the program when one stands there, else in "<dataFolder>/<program>".
std::string LocateHelpText(const std::string& program, const std::string& executableFolder,
                           const std::string& dataFolder);

} // namespace shared::gui
