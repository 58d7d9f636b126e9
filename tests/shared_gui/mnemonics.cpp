/*
 * Collects the texts a window shows, reads the Alt+letter key out of each and reports the keys
 * that more than one text claims. The window's own widgets form one group and each menu below it
 * another, so a letter may appear in both without a clash. Each group goes through the same
 * search, which appends to one shared result list.
 */
#include "tests/shared_gui/mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace guitest {

namespace {

// Adds the clashes among `texts` to `clashes`, naming the reach as `reach`.
void FindClashes(const QString& reach, const QStringList& texts, QStringList& clashes) {
    // The map is ordered by key, so clashes are reported in a fixed order.
    QMap<QChar, QStringList> owners;
    for (const QString& text : texts) {
        const QChar key = MnemonicOf(text);
        if (!key.isNull())
            owners[key] << text;
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            clashes << QStringLiteral("%1: Alt+%2 in %3")
                           .arg(reach, QString(it.key()), it.value().join(QStringLiteral(" | ")));
}

QStringList ActionTexts(const QWidget* owner) {
    QStringList texts;
    for (const QAction* action : owner->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

} // namespace

QChar MnemonicOf(const QString& text) {
    // Stopping one short of the end means that a trailing ampersand gives no key.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // A doubled ampersand is skipped whole: in "A&&&B" the pair at 1 and 2 is passed over and
        // the one at 3 gives 'B'.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

QStringList MnemonicClashes(const QWidget* window) {
    QStringList clashes;
    QStringList windowTexts;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window)
            continue; // a dialog or menu of its own
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            windowTexts << button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            windowTexts << label->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            windowTexts << group->title();
        else if (const auto* bar = qobject_cast<const QMenuBar*>(widget))
            windowTexts << ActionTexts(bar);
    }
    FindClashes(window->objectName(), windowTexts, clashes);
    // findChildren searches at every depth, so a submenu gets a pass of its own.
    for (const QMenu* menu : window->findChildren<QMenu*>())
        FindClashes(window->objectName() + QLatin1Char('/') + menu->objectName(), ActionTexts(menu),
                    clashes);
    return clashes;
}

} // namespace guitest
