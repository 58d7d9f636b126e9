// What a window shows a reader, for the tests of the English texts: the texts of its widgets,
// actions and menus, their tool tips and status tips, and what its status bars say.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

namespace guitest {

// While it lives the program's windows speak English, as for a user whose locale is not
// Japanese: the English translation is installed and the language list names English, so that
// the system's own messages (strerror) come in English too. Windows made before keep their texts.
class EnglishWindows {
public:
    explicit EnglishWindows(const QString& program);
    ~EnglishWindows();
    EnglishWindows(const EnglishWindows&) = delete;
    EnglishWindows& operator=(const EnglishWindows&) = delete;

private:
    QByteArray languages_;
};

// True when `text` holds a Japanese character: hiragana, katakana (full or half width), a CJK
// ideograph or a full-width form.
bool HasJapanese(const QString& text);

// Every text `window` and the widgets and actions inside it show, each as "name: text" (the
// object's name, or its class when it has none). The folder lists' and drive selectors' entries
// are file names and are left out.
QStringList ShownTexts(const QWidget* window);

// The entries of ShownTexts that hold Japanese.
QStringList JapaneseTexts(const QWidget* window);

} // namespace guitest
