/*
 * Collects the texts a widget tree shows, so that a test can find Japanese left in an English
 * window. ShownTexts walks the window and its descendants and builds one entry per text, and
 * JapaneseTexts keeps the entries in which HasJapanese finds a character. EnglishWindows works
 * through state the whole process shares (the LANGUAGE variable, the C locale and the installed
 * translations), so it has to be alive before the window under test is made.
 */
#include "tests/shared_gui/shown_texts.h"

#include "shared/gui/folder_list.h"
#include "shared/gui/status_bar.h"
#include "shared/gui/ui_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <clocale>

namespace guitest {

namespace {

QString NameOf(const QObject* object) {
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName();
}

// Climbs from the widget itself through its parents, so the inner parts of a folder list or drive
// selector are recognised as well.
bool InFolderPicker(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (qobject_cast<const shared::gui::TDirectoryListBox*>(w) != nullptr ||
            qobject_cast<const shared::gui::TDriveComboBox*>(w) != nullptr)
            return true;
    return false;
}

} // namespace

EnglishWindows::EnglishWindows(const QString& program) : languages_(qgetenv("LANGUAGE")) {
    qputenv("LANGUAGE", "en_US");
    // The C library keeps the messages it has translated until the locale is set again.
    std::setlocale(LC_MESSAGES, "");
    shared::gui::InstallTranslations(program, shared::gui::UiLanguage::English);
}

EnglishWindows::~EnglishWindows() {
    shared::gui::RemoveTranslations();
    // The variable goes back before setlocale, which reads the environment again when given "".
    qputenv("LANGUAGE", languages_);
    std::setlocale(LC_MESSAGES, "");
}

// Compares UTF-16 units: 情 (U+60C5) falls in the second range, half-width ﾊ (U+FF8A) in the third.
// The first starts at U+3000, so the ideographic space and marks such as 。 count too.
bool HasJapanese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

QStringList ShownTexts(const QWidget* window) {
    QStringList texts;
    auto add = [&texts](const QObject* object, const QString& text) {
        if (!text.isEmpty())
            texts << NameOf(object) + QStringLiteral(": ") + text;
    };
    // findChildren goes down through all levels but leaves out the window itself, so that is put
    // in first.
    QList<const QWidget*> widgets{window};
    for (const QWidget* child : window->findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        if (InFolderPicker(widget))
            continue;
        // Qt draws a title only for a window; one set on an embedded widget is never seen.
        if (widget->isWindow())
            add(widget, widget->windowTitle());
        add(widget, widget->toolTip());
        add(widget, widget->statusTip());
        add(widget, widget->whatsThis());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(label, label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button, button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            add(group, group->title());
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            add(edit, edit->placeholderText());
        if (const auto* menu = qobject_cast<const QMenu*>(widget))
            add(menu, menu->title());
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                add(combo, combo->itemText(i));
        if (const auto* box = qobject_cast<const QMessageBox*>(widget)) {
            add(box, box->text());
            add(box, box->informativeText());
        }
        if (const auto* bar = qobject_cast<const shared::gui::TStatusBar*>(widget)) {
            add(bar, bar->SimpleText());
            for (int i = 0; i < bar->PanelCount(); ++i)
                add(bar, bar->PanelText(i));
        }
        for (const QAction* action : widget->actions()) {
            // Qt derives an unset icon text or tool tip from the text, so an action with just
            // "Open..." gives "Open..." and then "Open" twice.
            add(action, action->text());
            add(action, action->iconText());
            add(action, action->toolTip());
            add(action, action->statusTip());
        }
    }
    // Catches actions the window owns but no widget has added; one found both ways is entered
    // twice.
    for (const QAction* action : window->findChildren<QAction*>()) {
        add(action, action->text());
        add(action, action->iconText());
        add(action, action->toolTip());
        add(action, action->statusTip());
    }
    return texts;
}

QStringList JapaneseTexts(const QWidget* window) {
    QStringList japanese;
    for (const QString& text : ShownTexts(window))
        if (HasJapanese(text))
            japanese << text;
    return japanese;
}

} // namespace guitest
