/*
 * Looks up the wording for a refused job start in the application's installed translations at each
 * call, so a text follows the language in force when it is asked for.
 */
#include "copier/gui/refusal_text.h"

#include <QCoreApplication>

namespace copier::gui {

namespace {

// The context here must match the one in the QT_TRANSLATE_NOOP marks; on a mismatch translate()
// finds nothing and returns the Japanese source text.
QString RefusalWords(const char* source) {
    return QCoreApplication::translate("copier::gui::RefusalText", source);
}

} // namespace

QString AllocationErrorText() {
    return RefusalWords(QT_TRANSLATE_NOOP("copier::gui::RefusalText", "領域確保ｴﾗｰ"));
}

QString RefusalText(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::FilesInFolderBelowOne:
        return RefusalWords(QT_TRANSLATE_NOOP("copier::gui::RefusalText",
                                              "1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は1以上を指定してください。"));
    case RefusalReason::RenumberDigitOutOfRange:
        return RefusalWords(QT_TRANSLATE_NOOP("copier::gui::RefusalText",
                                              "数値名桁数は-255から255の間で指定してください。"));
    case RefusalReason::OutOfMemory:
        return AllocationErrorText();
    case RefusalReason::FilesInUse:
        return RefusalWords(QT_TRANSLATE_NOOP(
            "copier::gui::RefusalText",
            "他のｺﾋﾟｰ動作が設定ﾌｧｲﾙかｺﾋﾟｰﾘｽﾄを使用中です。終了してから実行してください。"));
    case RefusalReason::None:
        break;
    }
    return {};
}

} // namespace copier::gui
