/*
 * Picks Japanese or English for the windows, installs the matching translator on the application
 * and finds the help text to go with it. InstallTranslations and RemoveTranslations record the
 * outcome in one shared variable, which InstalledUiLanguage and LocateHelpText read, so the help
 * follows the language that was really loaded. The application object must exist before
 * translations are installed or removed.
 */
#include "shared/gui/ui_language.h"

#include "shared/app_paths.h"
#include "shared/folder_listing.h"
#include "shared/path_text.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace shared::gui {

namespace {

// The object name by which RemoveTranslations finds the translator again among the application's
// direct children; translators with other names stay.
constexpr char kTranslatorName[] = "WindowTexts";

UiLanguage installed = UiLanguage::Japanese;

} // namespace

UiLanguage ChooseUiLanguage(const QStringList& uiLanguages) {
    for (const QString& name : uiLanguages) {
        // Only the language part counts, not the region: for "de", "en_GB", "ja" the first matches
        // neither and the second gives English.
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::Japanese)
            return UiLanguage::Japanese;
        if (language == QLocale::English)
            return UiLanguage::English;
    }
    return UiLanguage::English;
}

UiLanguage SystemUiLanguage() {
    return ChooseUiLanguage(QLocale::system().uiLanguages());
}

void RemoveTranslations() {
    // findChildren returns a list of its own, so deleting a translator does not disturb the loop.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>(
             QString::fromLatin1(kTranslatorName), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    installed = UiLanguage::Japanese;
}

void InstallTranslations(const QString& program, UiLanguage language) {
    RemoveTranslations();
    auto* translator = new QTranslator(qApp);
    translator->setObjectName(QString::fromLatin1(kTranslatorName));
    const bool loaded = language == UiLanguage::English
                            ? translator->load(QStringLiteral(":/i18n/%1_en.qm").arg(program))
                            : translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                                               QStringLiteral("_"),
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    // English windows without their translation would be Japanese: say so where it shows.
    if (language == UiLanguage::English && !loaded)
        qWarning("%s: the English texts are missing from this build", qPrintable(program));
    // English counts only when its texts loaded, since the windows otherwise show their Japanese
    // source. Japanese needs no such test: without Qt's own texts the windows are still Japanese.
    installed =
        language == UiLanguage::English && loaded ? UiLanguage::English : UiLanguage::Japanese;
}

UiLanguage InstalledUiLanguage() {
    return installed;
}

std::string LocateHelpText(const std::string& program, const std::string& executableFolder,
                           const std::string& dataFolder) {
    if (installed == UiLanguage::Japanese)
        return shared::LocateHelpFile(program, executableFolder, dataFolder);
    const std::string fileName = program + "_en.TXT";
    if (!executableFolder.empty()) {
        const std::string beside = JoinPath(executableFolder, fileName);
        if (PathExists(beside))
            return beside;
    }
    // This path is returned without a check that the file exists.
    return JoinPath(JoinPath(dataFolder, program), fileName);
}

} // namespace shared::gui
