// The main window's menus, tool bars and their actions.

#include "app/window/MainWindowParts.h"

namespace {

// One name serves as both the tool bar's title and its check entry in the tool-bar popup, so the
// two always read the same.
const char *const kProjektNamen = "Projekt";
const char *const kOptionenNamen = "Optionen";

}  // namespace

// Every action gets the window as its parent and lives as long as the window does. BuildToolBars
// later copies the object name to the action's tool button with "Button" appended.
QAction *TfrmMain::MakeAction(const char *name, const QString &text, const QString &hint, ImageListMain::Index icon) {
    auto *a = new QAction(ImageListMain::Icon(icon), text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

void TfrmMain::BuildMenus() {
    TBToolbarMenue = new QMenuBar(this);
    TBToolbarMenue->setObjectName(QStringLiteral("TBToolbarMenue"));
    setMenuBar(TBToolbarMenue);

    // The Projekt menu holds add, edit, save and delete, then import after a separator.
    // AttachProjectSearch later appends "Suchen …" below a second separator.
    MenuProjekt = TBToolbarMenue->addMenu(QStringLiteral("&Projekt"));
    TBItemHinzufuegen = MakeAction("TBItemHinzufuegen", QStringLiteral("&Hinzufügen"), QStringLiteral("Projekt hinzufügen"), ImageListMain::Add);
    TBItemBearbeiten = MakeAction("TBItemBearbeiten", QStringLiteral("&Bearbeiten"),
                                  QStringLiteral("Projekt bearbeiten (umbenennen)"), ImageListMain::Edit);
    TBItemSichern = MakeAction("TBItemSichern", QStringLiteral("&Sichern"), QStringLiteral("Projekt sichern"), ImageListMain::Save);
    TBItemLoeschen = MakeAction("TBItemLoeschen", QStringLiteral("&Löschen"), QStringLiteral("Projekt löschen"), ImageListMain::Delete);
    MenuProjekt->addActions({TBItemHinzufuegen, TBItemBearbeiten, TBItemSichern, TBItemLoeschen});
    TBItemImportieren = MakeAction("TBItemImportieren", QStringLiteral("&Importieren …"),
                                   QStringLiteral("Zugangsdaten aus KeePassXC übernehmen (KeePass-XML oder CSV)"), ImageListMain::ImportPicture);
    MenuProjekt->addSeparator();
    MenuProjekt->addAction(TBItemImportieren);

    MenuOptionen = TBToolbarMenue->addMenu(QStringLiteral("&Optionen"));
    TBItemMasterKW = MakeAction("TBItemMasterKW", QStringLiteral("&Masterkennwort"),
                                QStringLiteral("Masterkennwort anlegen oder ändern"), ImageListMain::MasterPassword);
    TBItemUpdate = MakeAction("TBItemUpdate", QStringLiteral("Auf &Internet-Update prüfen"),
                              QStringLiteral("Auf Vorhandensein eines Updates prüfen"), ImageListMain::UpdateCheck);
    TBItemBackup = MakeAction("TBItemBackup", QStringLiteral("&Backup der DB"),
                              QStringLiteral("Die Datenbank wird gesichert (-> TRESORO.GBK)"), ImageListMain::Backup);
    TBItemRestore = MakeAction("TBItemRestore", QStringLiteral("DB aus Backup &wiederherstellen"),
                               QStringLiteral("Die Datenbank wird wiederhergestellt (aus -> TRESORO.GBK) und dadurch "
                                              "überschrieben!"),
                               ImageListMain::Restore);
    TBItemHaerten = MakeAction("TBItemHaerten", QStringLiteral("Tresor &härten …"),
                               QStringLiteral("Kennwörter und Bilder mit Argon2id und XChaCha20-Poly1305 neu verschlüsseln"),
                               ImageListMain::MasterPassword);
    // Masterkennwort and Härten share one icon. Backup and restore sit apart below a separator.
    MenuOptionen->addActions({TBItemMasterKW, TBItemHaerten, TBItemUpdate});
    MenuOptionen->addSeparator();
    MenuOptionen->addActions({TBItemBackup, TBItemRestore});

    MenuHilfe = TBToolbarMenue->addMenu(QStringLiteral("&Hilfe"));
    TBItemAbout = MakeAction("TBItemAbout", QStringLiteral("&About Tresoro"), QStringLiteral("Programmhinweise"), ImageListMain::ProgramInfo);
    TBItemHilfe = MakeAction("TBItemHilfe", QStringLiteral("H&ilfe"), QStringLiteral("Aufruf der Hilfe zu Tresoro"), ImageListMain::Help);
    // With the application-wide context, F1 opens help while any window of the program is active,
    // not only the main window.
    TBItemHilfe->setShortcut(QKeySequence(Qt::Key_F1));
    TBItemHilfe->setShortcutContext(Qt::ApplicationShortcut);
    MenuHilfe->addActions({TBItemAbout, TBItemHilfe});
    // Menus hide action tool tips unless told otherwise. This shows each entry's hint when the
    // pointer rests on it.
    for (QMenu *m : {MenuProjekt, MenuOptionen, MenuHilfe}) m->setToolTipsVisible(true);

    // The tool bar buttons reuse the first two handlers. About here goes to Info1Click, while the
    // tool bar's info button goes to ToolBtnAboutClick.
    connect(TBItemMasterKW, &QAction::triggered, this, &TfrmMain::MasterKennwort1Click);
    connect(TBItemUpdate, &QAction::triggered, this, &TfrmMain::Update1Click);
    connect(TBItemAbout, &QAction::triggered, this, &TfrmMain::Info1Click);
    connect(TBItemHilfe, &QAction::triggered, this, &TfrmMain::Hilfe2Click);
}

void TfrmMain::BuildToolBars() {
    TBToolbarProjekt = addToolBar(QString::fromUtf8(kProjektNamen));
    // QMainWindow::saveState and restoreState tell tool bars apart by their object name.
    TBToolbarProjekt->setObjectName(QStringLiteral("TBToolbarProjekt"));
    BtnInsert = MakeAction("BtnInsert", QStringLiteral("Projekt hinzufügen"), QStringLiteral("Projekt hinzufügen"), ImageListMain::Add);
    BtnSave = MakeAction("BtnSave", QStringLiteral("Sichern"), QStringLiteral("Sichern"), ImageListMain::Save);
    BtnEdit = MakeAction("BtnEdit", QStringLiteral("Projekt umbenennen"), QStringLiteral("Projekt umbenennen"), ImageListMain::Edit);
    BtnProjektAbbrechen = MakeAction("BtnProjektAbbrechen", QStringLiteral("Bearbeiten abbrechen"),
                                     QStringLiteral("Bearbeiten abbrechen"), ImageListMain::CancelEditing);
    BtnDelete = MakeAction("BtnDelete", QStringLiteral("Projekt löschen"),
                           QStringLiteral("Projekt löschen (inkl. Detaildatensätze!)"), ImageListMain::Delete);
    TBToolbarProjekt->addActions({BtnInsert, BtnSave, BtnEdit, BtnProjektAbbrechen, BtnDelete});
    // The four record keys are named for the shared tab frame. The save hint shows Ctrl+S, the key
    // InstallKeys binds to save when BtnSave is enabled.
    tabframe::NameRecordKeys({BtnInsert, BtnEdit, BtnProjektAbbrechen, BtnDelete});
    keyhints::NameKeys(BtnSave, keyhints::KeyText(QKeySequence(Qt::CTRL | Qt::Key_S)));

    TBToolbarOptionen = addToolBar(QString::fromUtf8(kOptionenNamen));
    TBToolbarOptionen->setObjectName(QStringLiteral("TBToolbarOptionen"));
    BtnMasterkey = MakeAction("BtnMasterkey", QStringLiteral("Masterkennwort"), QStringLiteral("Masterkennwort anlegen/ändern"), ImageListMain::MasterPassword);
    BtnWebUpdate = MakeAction("BtnWebUpdate", QStringLiteral("WebUpdate"), QStringLiteral("auf WebUpdate prüfen"), ImageListMain::UpdateCheck);
    BtnInfo = MakeAction("BtnInfo", QStringLiteral("Programminfos"), QStringLiteral("Programminfos"), ImageListMain::ProgramInfo);
    TBToolbarOptionen->addActions({BtnMasterkey, BtnWebUpdate, BtnInfo});
    // No key of their own: the hint names the way through the menu.
    keyhints::NameKeys(BtnMasterkey, QStringLiteral("Alt+O, M"));
    keyhints::NameKeys(BtnWebUpdate, QStringLiteral("Alt+O, I"));
    keyhints::NameKeys(BtnInfo, QStringLiteral("Alt+H, A"));
    // Both bars show 16-pixel icons only. Each button is named after its action, so the button of
    // BtnSave becomes "BtnSaveButton".
    for (QToolBar *bar : {TBToolbarProjekt, TBToolbarOptionen}) {
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setIconSize(QSize(16, 16));
        for (QAction *a : bar->actions())
            if (QWidget *w = bar->widgetForAction(a)) w->setObjectName(a->objectName() + QStringLiteral("Button"));
    }
    connect(BtnMasterkey, &QAction::triggered, this, &TfrmMain::MasterKennwort1Click);
    connect(BtnWebUpdate, &QAction::triggered, this, &TfrmMain::Update1Click);
    connect(BtnInfo, &QAction::triggered, this, &TfrmMain::ToolBtnAboutClick);

    // The popup lists the two tool bars as check entries. It opens from a right click on the menu
    // bar, and createPopupMenu copies its entries.
    TBPopupMenuToolbars = new QMenu(this);
    TBPopupMenuToolbars->setObjectName(QStringLiteral("TBPopupMenuToolbars"));
    TBPopupProjekt = TBPopupMenuToolbars->addAction(QString::fromUtf8(kProjektNamen));
    TBPopupOptionen = TBPopupMenuToolbars->addAction(QString::fromUtf8(kOptionenNamen));
    // Both start checked, and toggling an entry shows or hides its bar. A change in the bar's
    // visibility updates the check only while the window itself is not hidden. Hiding the whole
    // window therefore does not clear the checks. Setting the check to the value it already has
    // emits no toggle, so the two connections do not loop.
    for (auto [action, bar] : {std::pair{TBPopupProjekt, TBToolbarProjekt}, std::pair{TBPopupOptionen, TBToolbarOptionen}}) {
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, bar, &QToolBar::setVisible);
        connect(bar, &QToolBar::visibilityChanged, action, [action, bar] {
            if (!bar->window()->isHidden()) action->setChecked(bar->isVisible());
        });
    }
    // A right click on the menu bar opens the same popup at the click point, mapped to screen
    // coordinates.
    TBToolbarMenue->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TBToolbarMenue, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { TBPopupMenuToolbars->popup(TBToolbarMenue->mapToGlobal(p)); });
}

// A new menu is made on each call. The actions stay owned by TBPopupMenuToolbars, so deleting the
// returned menu leaves them in place.
QMenu *TfrmMain::createPopupMenu() {
    // The tool bars' own context menu: the two check entries, owned by the caller.
    auto *menu = new QMenu(this);
    menu->addActions(TBPopupMenuToolbars->actions());
    return menu;
}
