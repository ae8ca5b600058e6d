#pragma once
// The small window that makes a password for the record being edited:
// length, character classes, a preview with its strength, "Neu" and
// "Übernehmen". The drawing itself is vault::GeneratePassword.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "vault/core/PasswordGenerator.h"

class TfrmKennwortErzeugen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKennwortErzeugen(QWidget *parent = nullptr);
    ~TfrmKennwortErzeugen() override;

    // The longest password the vault takes; the length box stops there.
    void SetMaxLength(int maxLength);
    vault::TGeneratorOptions Options() const;
    // After "Übernehmen": the password, handed over once (the window keeps
    // nothing of it).
    QString TakePassword();

    void BtnNeuClick();
    void BtnUebernehmenClick();

    QSpinBox *SpinEditLaenge;
    QCheckBox *CheckBoxGross, *CheckBoxKlein, *CheckBoxZiffern, *CheckBoxSonderzeichen, *CheckBoxAehnlicheVermeiden;
    QLineEdit *EditVorschau;
    QLabel *LabelStaerke;
    QPushButton *BtnNeu, *BtnUebernehmen, *BtnAbbrechen;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QString taken_;
};
