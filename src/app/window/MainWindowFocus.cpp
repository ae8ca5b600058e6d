// The main window's keys and focus flow: shortcuts, Enter to save, and
// where the cursor goes when a tab or record is entered.

#include "app/window/MainWindowParts.h"

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize)
        for (const TTabShow &tab : TabShows)
            if (watched == tab.Page && tab.FitsOnResize) tab.Show();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::InstallKeys() {
    auto shortcut = [this](const QKeySequence &key, std::function<void()> run) {
        auto *s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(run));
    };
    auto saveIfEnabled = [this] {
        if (BtnSave->isEnabled()) BtnSave->trigger();
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), saveIfEnabled);
    // Ctrl+1 .. Ctrl+6 select a tab, Ctrl+Tab and Ctrl+Shift+Tab step through
    // them from anywhere in the window (the tab control alone would take them
    // only while it holds the focus); F6 moves between project list, the
    // tab's fields, the tab's list and the calendar.
    // A tab chosen by key takes the focus with it, so that the next Insert or
    // F2 acts on that tab and not on the list the focus was left in.
    for (int i = 0; i < AdvPageControl->count() && i < 9; ++i)
        shortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), [this, i] {
            AdvPageControl->setCurrentIndex(i);
            FocusIntoTab();
        });
    auto step = [this](int by) {
        const int n = AdvPageControl->count();
        if (n == 0) return;
        AdvPageControl->setCurrentIndex((AdvPageControl->currentIndex() + by + n) % n);
        FocusIntoTab();
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), [step] { step(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [step] { step(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [step] { step(-1); });
    // Shift+F10 does what the menu key does.
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), [] { keyhints::RequestContextMenu(QApplication::focusWidget()); });
    shortcut(QKeySequence(Qt::Key_F6), [this] {
        QWidget *focus = QApplication::focusWidget();
        auto inside = [focus](QWidget *area) { return focus && (focus == area || area->isAncestorOf(focus)); };
        if (inside(PanelProjektliste) && !inside(PlannerCalendar)) {
            QWidget *page = AdvPageControl->currentWidget();
            QWidget *first = FirstField(page, false);
            (first ? first : AdvPageControl)->setFocus(Qt::ShortcutFocusReason);
        } else if (inside(PanelProjektdetails)) {
            // The tab's list, which the Tab key skips, is the next stop.
            QAbstractItemView *list = TabList(AdvPageControl->currentWidget());
            if (list && !inside(list)) list->setFocus(Qt::ShortcutFocusReason);
            else PlannerCalendar->setFocus(Qt::ShortcutFocusReason);
        } else {
            DBGridProjekte->setFocus(Qt::ShortcutFocusReason);
        }
    });
    // A field that locks while it holds the focus (saving, cancelling) would
    // hand the focus on to the calendar; the tab's list is where the user
    // goes on from there.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (!old || !AdvPageControl->isAncestorOf(old) || (old->isEnabled() && old->isVisible())) return;
        if (now && (AdvPageControl->isAncestorOf(now) || now->window() != this)) return;
        if (old->window() != this || !isActiveWindow()) return;
        QTimer::singleShot(0, this, [this] {
            QWidget *focus = QApplication::focusWidget();
            if (isActiveWindow() && (!focus || (focus->window() == this && !AdvPageControl->isAncestorOf(focus))))
                FocusIntoTab();
        });
    });
    // The project list has the record keys of every tab.
    tabframe::InstallKeys(PanelProjektliste, {BtnInsert, BtnEdit, BtnProjektAbbrechen, BtnDelete}, DBGridProjekte);
    for (QWidget *page : {AdvTabSheetZugangsdaten, AdvTabSheetEmail, AdvTabSheetTelefon, AdvTabSheetToDo, AdvTabSheetTermine})
        ConnectEnterToSave(page);
}

void TfrmMain::ConnectEnterToSave(QWidget *page) {
    // Enter in a single-line field of a tab runs the save command (a memo
    // breaks the line). Each field once, however often its tab is passed.
    const char *const connected = "tresoroEnterSaves";
    for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
        // A file dialog built inside the tab is a window of its own: Enter
        // there picks its file and must not save the record.
        if (edit->window() != this || qobject_cast<QAbstractItemView *>(edit->parentWidget()) || edit->property(connected).toBool())
            continue;
        edit->setProperty(connected, true);
        connect(edit, &QLineEdit::returnPressed, this, [this] {
            if (BtnSave->isEnabled()) BtnSave->trigger();
        });
    }
}

bool TfrmMain::IsOpenField(const QWidget *w) {
    // Open as the tab's state handler left it; a locked field does not count.
    return w && w->isEnabled() && IsOpenLook(w);
}

QWidget *TfrmMain::FirstField(QWidget *page, bool openOnly) {
    if (!page) return nullptr;
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !w->isEnabled() || !w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (openOnly && !IsOpenField(w)) continue;
        return w;
    }
    return nullptr;
}

QAbstractItemView *TfrmMain::TabList(QWidget *page) {
    if (!page) return nullptr;
    for (auto *view : page->findChildren<QAbstractItemView *>())
        if (view->window() == page->window() && view->isVisible() && view->isEnabled()) return view;
    return nullptr;
}

void TfrmMain::FocusIntoTab() {
    // A record being edited: its first open field; otherwise the tab's list;
    // a tab without either (the Log): its first control.
    QWidget *page = AdvPageControl->currentWidget();
    if (!page) return;
    QWidget *target = FirstField(page, true);
    if (!target) target = TabList(page);
    if (!target) target = FirstField(page, false);
    (target ? target : AdvPageControl)->setFocus(Qt::TabFocusReason);
}
