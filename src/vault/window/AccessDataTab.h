#pragma once
#include <optional>
// The tab "Zugangsdaten": tool bar, context menu, input area (user ID,
// password with its reveal button, remark), the place of the screenshot
// panel, and the grid below a splitter. The rules live in TAccessDataRules.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <functional>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "store/window/DataLinks.h"
#include "vault/core/AccessDataRules.h"

class TDBGridView;
class TfrmInputMaster;
class TfrmKennwort;
class TfrmKennwortErzeugen;
class TQtSecretClipboard;
namespace vault {
class TClipboardGuard;
}
namespace vaultui {
class TTypedLengthValidator;
}

// What the main window lends the tab.
struct TAccessDataHost {
    QTabWidget *PageControl = nullptr;
    QWidget *Page = nullptr;                // AdvTabSheetZugangsdaten, holding the grid
    TDBGridView *Grid = nullptr;            // DBAdvGridZugangsdaten, already bound
    QMenu *PopupMenu = nullptr;             // PopupMenuZugangsdaten
    TLbSHA1 *Digest = nullptr;              // the main window's LbSHA11
    // The windows are asked for when they are shown (they may be built then).
    std::function<TfrmInputMaster *()> InputMaster;  // the prompt before a reveal
    std::function<TfrmKennwort *()> Kennwort;        // the window showing the password
};

class TAccessDataTab : public QObject {
    Q_OBJECT
public:
    TAccessDataTab(TDataModule1 &dm, TShell &shell, TVaultState &state, const TAccessDataHost &host,
                   QObject *parent = nullptr);
    ~TAccessDataTab() override;

    // Commands.
    void BtnInsertZugangsdatenClick();
    void BtnEditZugangsdatenClick();
    void BtnZugangsdatenAbbrechenClick();
    void BtnDeleteZugangsdatenClick();
    void SpeedButtonDecryptClick();
    // Strg+B, the tool button and the context entry: the master password is
    // asked as for the reveal, the clear password goes to the clipboard for
    // the set time instead of into a window.
    void BtnKennwortKopierenClick();
    // Strg+C on the list: the user ID of the current record.
    void CopyUserId();
    // Puts a deciphered password on the clipboard and says so.
    void CopyPassword(const QString &clear);
    vault::TClipboardGuard &Clipboard() { return *guard_; }
    // Opens the generator; its password goes into the box as if typed.
    void BtnKennwortErzeugenClick();
    // Hooks and handlers.
    void IBDataSetZugangsdatenBeforePost() { rules_->BeforePost(); }
    void IBDataSetZugangsdatenAfterPost() { rules_->AfterPost(); }
    void DataSourceZugangsdatenStateChange();
    void DBEditKennwortValueValidate(const QString &text);
    // The save command's step before it posts an access record: ends input
    // in the access-data fields.
    void EndAccessDataInput();

    TAccessDataRules &Rules() { return *rules_; }

    // The log-in picture of a hardened vault: sealed in the column, opened
    // after the master password is asked as the reveal asks it (in memory
    // only); nothing when the user cancelled or was refused (said so).
    bool IsSealedPicture(const QByteArray &column) const;
    bool SealsPictures() const;
    std::optional<QByteArray> OpenSealedPicture(const QByteArray &column);

    // --- controls, named as the program names them ---
    QToolBar *ToolBarZugangsdaten;
    QAction *BtnInsertZugangsdaten, *BtnEditZugangsdaten, *BtnZugangsdatenAbbrechen, *BtnDeleteZugangsdaten;
    QAction *BtnImport = nullptr;  // the screenshot commands add it
    QAction *BtnKennwortKopieren, *Kennwortkopieren1;
    QAction *Zugangsdatenhinzufgen1, *Zugangsdatenbearbeiten1, *Zugangsdatenlschen1, *Bearbeitungabbrechen3;
    QSplitter *SplitterZugangsdaten;  // input area above, grid below
    QWidget *PanelZugangsdatenEingabe;
    QSplitter *SplitterZugangsdatenImage;  // details left, screenshot right
    QWidget *PanelZugangsdatenDetails;
    QWidget *PanelZugangsdatenImage;
    QLabel *Label5, *Label6, *Label16;
    QLineEdit *DBEditUserID, *DBEditKennwort;
    QToolButton *SpeedButtonDecrypt;
    QToolButton *BtnKennwortErzeugen;
    TfrmKennwortErzeugen *FrmKennwortErzeugen = nullptr;  // made on first use
    QPlainTextEdit *DBMemoBemerkung;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    vaultui::TTypedLengthValidator *passwordLimit_ = nullptr;
    // The reveal's prompt: what was typed (the caller wipes it).
    QString AskMasterPassword();
    // The reveal's steps up to the clear password of the current record:
    // false when there is none, the user cancelled or was refused (said so).
    bool DecipherCurrent(QString &clear);
    void WrongMasterPassword();

    void BuildControls();
    bool TabShown() const;

    TDataModule1 &dm_;
    TShell &shell_;
    TVaultState &state_;
    TAccessDataHost host_;
    std::unique_ptr<TAccessDataRules> rules_;
    int leaveRuns_ = 0;
    std::unique_ptr<TQtSecretClipboard> clipboard_;
    vault::TClipboardGuard *guard_ = nullptr;
    QString copiedStatus_;
    TFieldLink *userIdLink_ = nullptr;
    TFieldLink *passwordLink_ = nullptr;
    TFieldLink *remarkLink_ = nullptr;
};
