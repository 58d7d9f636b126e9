#include "copier/gui/refusal_text.h"

namespace copier::gui {

QString AllocationErrorText() {
    return QStringLiteral("領域確保ｴﾗｰ");
}

QString RefusalText(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::FilesInFolderBelowOne:
        return QStringLiteral("1ﾌｫﾙﾀﾞ内ﾌｧｲﾙｺﾋﾟｰ数は1以上を指定してください。");
    case RefusalReason::RenumberDigitOutOfRange:
        return QStringLiteral("数値名桁数は-255から255の間で指定してください。");
    case RefusalReason::OutOfMemory:
        return AllocationErrorText();
    case RefusalReason::FilesInUse:
        return QStringLiteral(
            "他のｺﾋﾟｰ動作が設定ﾌｧｲﾙかｺﾋﾟｰﾘｽﾄを使用中です。終了してから実行してください。");
    case RefusalReason::None:
        break;
    }
    return {};
}

} // namespace copier::gui
