// The main window's panels and tabs: building them, naming their controls,
// and what each tab does when it is shown.

#include "app/window/MainWindowParts.h"

// The left pane stacks the project grid above the calendar. The right pane stays empty until
// BuildTabs fills it, so this must run first.
void TfrmMain::BuildPanels() {
    AdvSplitter1 = new QSplitter(Qt::Horizontal, this);
    AdvSplitter1->setObjectName(QStringLiteral("AdvSplitter1"));
    AdvSplitter1->setChildrenCollapsible(false);

    PanelProjektliste = new QWidget(AdvSplitter1);
    PanelProjektliste->setObjectName(QStringLiteral("PanelProjektliste"));
    auto *left = new QVBoxLayout(PanelProjektliste);
    left->setContentsMargins(2, 2, 2, 2);
    left->setSpacing(2);
    DBGridProjekte = new TDBGridView(PanelProjektliste);
    DBGridProjekte->setObjectName(QStringLiteral("DBGridProjekte"));
    DBGridProjekte->setToolTip(QStringLiteral("Projektnamen eingeben"));
    // Tab leaves the grid instead of moving between cells. Together with click focus, the grid is
    // reached only by mouse, F6 or setFocus.
    DBGridProjekte->setTabKeyNavigation(false);
    DBGridProjekte->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
    DBGridProjekte->SetRowHeight(22);
    SetGridLook(DBGridProjekte);
    left->addWidget(DBGridProjekte, 1);
    PlannerCalendar = new TPlannerCalendar(PanelProjektliste);
    PlannerCalendar->setObjectName(QStringLiteral("PlannerCalendar"));
    // The calendar keeps a fixed height with stretch 0, so the grid takes all the extra height of
    // the pane.
    PlannerCalendar->setFixedHeight(181);
    left->addWidget(PlannerCalendar, 0);

    PopupMenuProjektliste = new QMenu(this);
    PopupMenuProjektliste->setObjectName(QStringLiteral("PopupMenuProjektliste"));
    keyhints::AttachContextMenu(DBGridProjekte, PopupMenuProjektliste);
    PopupMenuKalender = new QMenu(this);
    PopupMenuKalender->setObjectName(QStringLiteral("PopupMenuKalender"));
    // The calendar's context menu carries the legend of its markers.
    TCalendarMarksView::BuildLegend(PopupMenuKalender);
    keyhints::AttachContextMenu(PlannerCalendar, PopupMenuKalender);

    PanelProjektdetails = new QWidget(AdvSplitter1);
    PanelProjektdetails->setObjectName(QStringLiteral("PanelProjektdetails"));
    AdvSplitter1->addWidget(PanelProjektliste);
    AdvSplitter1->addWidget(PanelProjektdetails);
    // Only the details pane grows when the window widens. The start sizes are 185 and 771 (956 −
    // 185). A list pane of at least 150 pixels that cannot collapse is never dragged shut.
    AdvSplitter1->setStretchFactor(0, 0);
    AdvSplitter1->setStretchFactor(1, 1);
    AdvSplitter1->setSizes({185, 956 - 185});
    PanelProjektliste->setMinimumWidth(150);
    setCentralWidget(AdvSplitter1);
}

void TfrmMain::BuildTabs() {
    auto *right = new QVBoxLayout(PanelProjektdetails);
    right->setContentsMargins(0, 2, 2, 2);
    AdvPageControl = new QTabWidget(PanelProjektdetails);
    AdvPageControl->setObjectName(QStringLiteral("AdvPageControl"));
    AdvPageControl->setUsesScrollButtons(true);
    right->addWidget(AdvPageControl);

    struct Tab {
        QWidget **page;
        const char *name;
        const char *caption;
        ImageListMain::Index icon;
        QMenu **menu;
        const char *menuName;
    };
    // The table order is the tab index order: Ctrl+1 to Ctrl+6 and Ctrl+Tab follow it, and
    // NameControls names grids by these captions. The Log tab has no popup menu.
    const Tab tabs[] = {
        {&AdvTabSheetZugangsdaten, "AdvTabSheetZugangsdaten", "Zugangsdaten", ImageListMain::AccessData, &PopupMenuZugangsdaten, "PopupMenuZugangsdaten"},
        {&AdvTabSheetEmail, "AdvTabSheetEmail", "Email", ImageListMain::Email, &PopupMenuEmail, "PopupMenuEmail"},
        {&AdvTabSheetTelefon, "AdvTabSheetTelefon", "Telefon", ImageListMain::Phone, &PopupMenuTelefon, "PopupMenuTelefon"},
        {&AdvTabSheetToDo, "AdvTabSheetToDo", "ToDo", ImageListMain::ToDo, &PopupMenuToDo, "PopupMenuToDo"},
        {&AdvTabSheetTermine, "AdvTabSheetTermine", "Termine", ImageListMain::Appointments, &PopupMenuTermine, "PopupMenuTermine"},
        {&AdvTabSheetLog, "AdvTabSheetLog", "Log", ImageListMain::Log, nullptr, nullptr},
    };
    for (const Tab &t : tabs) {
        *t.page = new QWidget(AdvPageControl);
        (*t.page)->setObjectName(QString::fromLatin1(t.name));
        AdvPageControl->addTab(*t.page, ImageListMain::Icon(t.icon), QString::fromUtf8(t.caption));
        (*t.page)->installEventFilter(this);  // resize runs the tab's show handler
        // Each popup is owned by the window and opens from anywhere on its page.
        if (t.menu) {
            *t.menu = new QMenu(this);
            (*t.menu)->setObjectName(QString::fromLatin1(t.menuName));
            keyhints::AttachContextMenu(*t.page, *t.menu);
        }
    }

    // The access-data grid: its columns follow the tab's width.
    auto *access = new QVBoxLayout(AdvTabSheetZugangsdaten);
    access->setContentsMargins(2, 2, 2, 2);
    DBAdvGridZugangsdaten = new TDBGridView(AdvTabSheetZugangsdaten);
    DBAdvGridZugangsdaten->setObjectName(QStringLiteral("DBAdvGridZugangsdaten"));
    // Click focus keeps the Tab key out of the grid. FocusIntoTab and F6 still reach it through
    // TabList.
    DBAdvGridZugangsdaten->setFocusPolicy(Qt::ClickFocus);
    DBAdvGridZugangsdaten->SetRowHeight(22);
    SetGridLook(DBAdvGridZugangsdaten);
    access->addWidget(DBAdvGridZugangsdaten);
    keyhints::AttachContextMenu(DBAdvGridZugangsdaten, PopupMenuZugangsdaten);

    auto *logLayout = new QVBoxLayout(AdvTabSheetLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    MemoLog = new QPlainTextEdit(AdvTabSheetLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    // The log is read-only with no wrapping and both scroll bars always shown, so long lines
    // scroll sideways instead of breaking.
    MemoLog->setReadOnly(true);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetGridLook(MemoLog);
    // The log's blocks are aligned by columns.
    MemoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    logLayout->addWidget(MemoLog);

    // Only these two tabs register here; the other tabs register their own handlers. The Log
    // handler is skipped on resize because turning on auto-scroll has nothing to do with width.
    RegisterTabShow(AdvTabSheetZugangsdaten, [this] { AdvTabSheetZugangsdatenShow(); });
    RegisterTabShow(AdvTabSheetLog, [this] { AdvTabSheetLogShow(); }, false);
    // Switching tabs runs the new page's handlers through TabShown.
    connect(AdvPageControl, &QTabWidget::currentChanged, this, &TfrmMain::TabShown);
}

// Names only the controls that exist when it runs; controls added later stay unnamed. A control
// without focus, or one that already has a name, is left alone. An item view gets its tab's
// caption, so the grid in "Email" reads "Email". Other controls get their trimmed tool tip, and
// those without one stay unnamed.
void TfrmMain::NameControls() {
    // Screen readers: a control without a label of its own is named by its hint,
    // a grid by its tab.
    for (int i = 0; i < AdvPageControl->count(); ++i) {
        QWidget *page = AdvPageControl->widget(i);
        for (QWidget *control : page->findChildren<QWidget *>()) {
            if (control->focusPolicy() == Qt::NoFocus || !control->accessibleName().isEmpty()) continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control);
            if (a && !a->text(QAccessible::Name).isEmpty()) continue;
            if (qobject_cast<QAbstractItemView *>(control))
                control->setAccessibleName(AdvPageControl->tabText(i));
            else if (!control->toolTip().isEmpty())
                control->setAccessibleName(control->toolTip().trimmed());
        }
    }
    // These three fixed names are set after the loop and win over whatever it gave.
    DBGridProjekte->setAccessibleName(QStringLiteral("Projektname"));
    PlannerCalendar->setAccessibleName(QStringLiteral("Kalender"));
    MemoLog->setAccessibleName(QStringLiteral("Log"));
}

void TfrmMain::RegisterTabShow(QWidget *page, std::function<void()> show, bool fitsOnResize) {
    // Entries are only appended, never replaced. A page registered twice runs both handlers, in
    // the order they were registered.
    TabShows.append({page, std::move(show), fitsOnResize});
}

// Unlike the resize path in eventFilter, every handler of the page runs here, whatever its
// FitsOnResize.
void TfrmMain::TabShown(int index) {
    QWidget *page = AdvPageControl->widget(index);
    for (const TTabShow &tab : TabShows)
        if (page == tab.Page) tab.Show();
}

// --- start-up ---------------------------------------------------------------------

// The search above the project list: Strg+F and Projekt → "Suchen …".
void TfrmMain::AttachProjectSearch() {
    // DataModule1 and Projects are dereferenced or handed on here, so this runs only after the
    // data module and the project list exist.
    ProjectSearch = new TProjectSearchBar(*DataModule1, *this, DBGridProjekte, Projects);
    // Maps the kind of a search hit to the tab that shows it. A project hit leaves the current tab
    // as it is, and both access-data kinds lead to Zugangsdaten.
    ProjectSearch->ShowKind = [this](search::TKind kind) {
        QWidget *page = nullptr;
        switch (kind) {
        case search::TKind::Project: return;
        case search::TKind::AccessUserId:
        case search::TKind::AccessRemark: page = AdvTabSheetZugangsdaten; break;
        case search::TKind::Email: page = AdvTabSheetEmail; break;
        case search::TKind::PhoneNumber:
        case search::TKind::PhoneName: page = AdvTabSheetTelefon; break;
        case search::TKind::ToDo: page = AdvTabSheetToDo; break;
        case search::TKind::Appointment: page = AdvTabSheetTermine; break;
        }
        AdvPageControl->setCurrentWidget(page);
    };
    ProjectSearch->FocusTab = [this] { FocusIntoTab(); };
    TBItemSuchen = MakeAction("TBItemSuchen", QStringLiteral("S&uchen …"), QStringLiteral("Projekte und Einträge durchsuchen"),
                              ImageListMain::Edit);
    // The entry is built with an icon, and the icon is then cleared, so the menu shows it without
    // one.
    TBItemSuchen->setIcon(QIcon());
    TBItemSuchen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // With the window context, Ctrl+F works only while the main window is active.
    TBItemSuchen->setShortcutContext(Qt::WindowShortcut);
    MenuProjekt->addSeparator();
    MenuProjekt->addAction(TBItemSuchen);
    connect(TBItemSuchen, &QAction::triggered, ProjectSearch, &TProjectSearchBar::FocusSearch);
}

// Showing the log turns its auto-scroll on.
void TfrmMain::AdvTabSheetLogShow() { Log.SetAutoScroll(true); }

void TfrmMain::AdvTabSheetZugangsdatenShow() {
    QHeaderView *h = DBAdvGridZugangsdaten->horizontalHeader();
    // Without a model or with fewer than three columns, the widths stay as they are.
    if (!DBAdvGridZugangsdaten->model() || h->count() < 3) return;
    const int w = DBAdvGridZugangsdaten->width();
    // Worked example for a grid 600 pixels wide: column 0 gets 200, column 2 gets 120, and column
    // 1 gets 600 − 200 − 120 − 4 = 276.
    const int c0 = w / 3, c2 = w / 5;
    h->resizeSection(0, c0);
    h->resizeSection(2, c2);
    h->resizeSection(1, w - c0 - c2 - 4);
}

void TfrmMain::AdvTabSheetEmailShow() {
    // Does nothing until the start-up has built the tab object.
    if (EmailTab) EmailTab->AdvTabSheetEmailShow();
}

void TfrmMain::AdvTabSheetTelefonShow() {
    if (TelefonTab) TelefonTab->AdvTabSheetTelefonShow();
}

void TfrmMain::SetCalendarToday() {
    // The date is read once, so year, month and day all come from the same day.
    const QDate today = QDate::currentDate();
    PlannerCalendar->SetYear(today.year());
    PlannerCalendar->SetMonth(today.month());
    PlannerCalendar->SetDay(today.day());
}
