// The Alt+letter mnemonics a window offers, for the test that no two of them share a key: a
// shared key only moves the focus between its owners instead of acting.
#pragma once

#include <QStringList>

class QWidget;

namespace guitest {

// The key of the mnemonic in a text ("&File" gives 'F', "E&xit" 'X'), upper case; a null
// character when the text has none ("&&" is a plain ampersand).
QChar MnemonicOf(const QString& text);

// Every key used twice within one reach of `window`: the window itself (its buttons, labels,
// group boxes and its menu bar's titles) and each of its menus (their items). Each entry names
// the reach, the key and the texts that share it; empty when every key is unique.
QStringList MnemonicClashes(const QWidget* window);

} // namespace guitest
