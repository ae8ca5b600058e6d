/*
 * Builds a tab's four record actions (insert, edit, cancel, delete) as tool buttons and pop-up
 * entries, binds their keys, and sets their enabled state and the field looks for each row.
 * BuildToolBar returns the actions it made; InstallKeys must be given those same actions, so it
 * runs after the tool bar is built. Every key goes through RunIfEnabled, so a greyed-out button
 * also makes its key do nothing. Apply is called with a row of enabling rules; a row whose Touch
 * is false changes nothing at all.
 */
#include "records/window/TabFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include "platform/window/icons/ImageListMain.h"
#include "platform/window/KeyHints.h"
#include "store/core/Shell.h"
#include "store/window/Looks.h"

namespace tabframe {

// InstallKeys binds these by index [0] and [1]; a third key added here needs a third pair there.
const QList<QKeySequence> kInsertKeys = {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)};
// Delete is not a page shortcut: only its first key's code is compared in the grid's event filter.
const QKeySequence kEditKey(Qt::Key_F2), kCancelKey(Qt::Key_Escape), kDeleteKey(Qt::Key_Delete);

void NameRecordKeys(const TButtons &buttons) {
    keyhints::NameKeys(buttons.Insert, keyhints::KeysText(kInsertKeys));
    keyhints::NameKeys(buttons.Edit, keyhints::KeyText(kEditKey));
    keyhints::NameKeys(buttons.Cancel, keyhints::KeyText(kCancelKey));
    keyhints::NameKeys(buttons.Delete, keyhints::KeyText(kDeleteKey));
}

TButtons BuildToolBar(QToolBar *bar, const std::array<TButton, 4> &buttons) {
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The icons and targets go by position, so `buttons` must come in the order insert, edit,
    // cancel, delete.
    const ImageListMain::Index icons[4] = {ImageListMain::Add, ImageListMain::Edit, ImageListMain::CancelEditing,
                                           ImageListMain::Delete};
    TButtons made;
    QAction **targets[4] = {&made.Insert, &made.Edit, &made.Cancel, &made.Delete};
    for (size_t i = 0; i < 4; ++i) {
        QAction *a = bar->addAction(ImageListMain::Icon(icons[i]), buttons[i].Hint);
        a->setObjectName(QString::fromLatin1(buttons[i].Name));
        a->setToolTip(buttons[i].Hint);
        // The tool button is named after its action with "Button" added, e.g. action "Neu" gives
        // widget "NeuButton".
        if (QWidget *w = bar->widgetForAction(a)) w->setObjectName(a->objectName() + QStringLiteral("Button"));
        *targets[i] = a;
    }
    NameRecordKeys(made);
    return made;
}

QList<QAction *> AddPopupEntries(QMenu *menu, const std::array<TEntry, 4> &entries) {
    // The pop-up goes in a different order than the tool bar: insert, edit, delete, cancel, and
    // `entries` must follow it.
    const ImageListMain::Index icons[4] = {ImageListMain::Add, ImageListMain::Edit, ImageListMain::Delete,
                                           ImageListMain::CancelEditing};
    QList<QAction *> made;
    for (size_t i = 0; i < 4; ++i) {
        QAction *entry = menu->addAction(ImageListMain::Icon(icons[i]), entries[i].Caption);
        // A null or empty Name leaves the entry without an object name.
        if (entries[i].Name && *entries[i].Name) entry->setObjectName(QString::fromLatin1(entries[i].Name));
        QObject::connect(entry, &QAction::triggered, entry, entries[i].Run);
        made << entry;
    }
    return made;
}

namespace {
void RunIfEnabled(QAction *action) {
    if (action && action->isEnabled()) action->trigger();
}

// Delete works only inside the grid, so in the page's other widgets it keeps its usual meaning.
class TGridDeleteKey : public QObject {
public:
    // Parented to the grid, the filter is deleted together with it.
    TGridDeleteKey(QWidget *grid, QAction *del) : QObject(grid), del_(del) { grid->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only a plain Delete is taken; with Shift or Ctrl it passes on.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == kDeleteKey[0].key() &&
            static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            RunIfEnabled(del_);
            // The key is eaten even when Delete is disabled, so the grid never sees it.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction *del_;
};
}  // namespace

void InstallKeys(QWidget *page, const TButtons &buttons, QWidget *grid) {
    const std::pair<QKeySequence, QAction *> keys[] = {{kInsertKeys[0], buttons.Insert},
                                                       {kInsertKeys[1], buttons.Insert},
                                                       {kEditKey, buttons.Edit},
                                                       {kCancelKey, buttons.Cancel}};
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(key, page);
        // A shortcut counts only while the focus is inside the page, so each tab can bind the same
        // keys.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, page, [action = action, key = key] {
            // An open drop-down takes Escape for itself.
            if (QWidget *popup = QApplication::activePopupWidget(); popup && key == QKeySequence(Qt::Key_Escape)) {
                popup->close();
                return;
            }
            RunIfEnabled(action);
        });
    }
    // Without a grid there is no Delete key at all.
    if (grid) new TGridDeleteKey(grid, buttons.Delete);
}

void Apply(const TEnabling &row, const QList<QWidget *> &fields, const TButtons &buttons, TShell &shell) {
    if (!row.Touch) return;
    for (QWidget *field : fields) SetLook(field, row.FieldsOpen);
    buttons.Insert->setEnabled(row.Insert);
    buttons.Edit->setEnabled(row.Edit);
    buttons.Delete->setEnabled(row.Delete);
    // Leave keeps whatever save state the shell already has.
    if (row.Save != TSaveRule::Leave) shell.SetSaveEnabled(row.Save == TSaveRule::Enable);
}

}  // namespace tabframe
