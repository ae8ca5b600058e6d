/*
 * Modal dialog that draws passwords with vault::GeneratePassword from a length and five
 * character-class boxes, showing a read-only preview and its strength in bits. Every change of the
 * length or of any box, the "Neu" button and each show redraw the preview through BtnNeuClick.
 * Options that vault::GeneratorRefusal rejects clear the preview, show the refusal and disable
 * "Übernehmen". Accepting copies the preview into taken_, which the caller fetches once with
 * TakePassword; any other ending and the destructor wipe it.
 */
#include "vault/window/GeneratorWindow.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/core/GermanFormat.h"
#include "vault/core/Secrets.h"

TfrmKennwortErzeugen::TfrmKennwortErzeugen(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmKennwortErzeugen"));
    setWindowTitle(QStringLiteral("Kennwort erzeugen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    SpinEditLaenge = new QSpinBox(this);
    SpinEditLaenge->setObjectName(QStringLiteral("SpinEditLaenge"));
    // The upper bound of 40 holds until SetMaxLength narrows it; the valueChanged connection is
    // made later, so this first value draws nothing.
    SpinEditLaenge->setRange(vault::kGeneratorWindowMinLength, 40);
    SpinEditLaenge->setValue(20);
    auto check = [this](const char *name, const QString &text) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        // Every class starts checked, and each toggle redraws the preview.
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, &TfrmKennwortErzeugen::BtnNeuClick);
        return box;
    };
    CheckBoxGross = check("CheckBoxGross", QStringLiteral("&Großbuchstaben (A–Z)"));
    CheckBoxKlein = check("CheckBoxKlein", QStringLiteral("&Kleinbuchstaben (a–z)"));
    CheckBoxZiffern = check("CheckBoxZiffern", QStringLiteral("&Ziffern (0–9)"));
    CheckBoxSonderzeichen = check("CheckBoxSonderzeichen", QStringLiteral("&Sonderzeichen (!#$%…)"));
    CheckBoxAehnlicheVermeiden = check("CheckBoxAehnlicheVermeiden", QStringLiteral("ä&hnliche Zeichen vermeiden"));
    CheckBoxAehnlicheVermeiden->setToolTip(QStringLiteral("ohne l, I, 1, O, 0 und |"));
    EditVorschau = new QLineEdit(this);
    EditVorschau->setObjectName(QStringLiteral("EditVorschau"));
    EditVorschau->setReadOnly(true);
    EditVorschau->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EditVorschau->setMinimumWidth(360);
    // The preview is shown, not handed on: no copying or dragging out of it.
    EditVorschau->setContextMenuPolicy(Qt::NoContextMenu);
    EditVorschau->setDragEnabled(false);
    LabelStaerke = new QLabel(this);
    LabelStaerke->setObjectName(QStringLiteral("LabelStaerke"));
    connect(SpinEditLaenge, &QSpinBox::valueChanged, this, &TfrmKennwortErzeugen::BtnNeuClick);

    BtnNeu = new QPushButton(QStringLiteral("&Neu"), this);
    BtnNeu->setObjectName(QStringLiteral("BtnNeu"));
    BtnNeu->setAutoDefault(false);
    BtnUebernehmen = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    BtnUebernehmen->setObjectName(QStringLiteral("BtnUebernehmen"));
    BtnUebernehmen->setDefault(true);
    BtnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    BtnAbbrechen->setObjectName(QStringLiteral("BtnAbbrechen"));
    BtnAbbrechen->setAutoDefault(false);
    connect(BtnNeu, &QPushButton::clicked, this, &TfrmKennwortErzeugen::BtnNeuClick);
    connect(BtnUebernehmen, &QPushButton::clicked, this, &TfrmKennwortErzeugen::BtnUebernehmenClick);
    connect(BtnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Länge:"), SpinEditLaenge);
    auto *classes = new QVBoxLayout;
    for (QCheckBox *box : {CheckBoxGross, CheckBoxKlein, CheckBoxZiffern, CheckBoxSonderzeichen, CheckBoxAehnlicheVermeiden})
        classes->addWidget(box);
    form->addRow(QStringLiteral("Zeichen:"), classes);
    form->addRow(QStringLiteral("&Vorschau:"), EditVorschau);
    form->addRow(QString(), LabelStaerke);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnNeu);
    buttons->addStretch(1);
    buttons->addWidget(BtnUebernehmen);
    buttons->addWidget(BtnAbbrechen);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The window takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Whatever was accepted but never taken is wiped with the window.
TfrmKennwortErzeugen::~TfrmKennwortErzeugen() { secure::Wipe(taken_); }

void TfrmKennwortErzeugen::SetMaxLength(int maxLength) {
    // The maximum is clamped between the window's minimum and the generator's limit; when it drops
    // below the current length, the spin box lowers its value, which redraws the preview.
    SpinEditLaenge->setMaximum(qBound(vault::kGeneratorWindowMinLength, maxLength, vault::kGeneratorMaxLength));
}

vault::TGeneratorOptions TfrmKennwortErzeugen::Options() const {
    vault::TGeneratorOptions o;
    o.Length = SpinEditLaenge->value();
    o.Upper = CheckBoxGross->isChecked();
    o.Lower = CheckBoxKlein->isChecked();
    o.Digits = CheckBoxZiffern->isChecked();
    o.Symbols = CheckBoxSonderzeichen->isChecked();
    o.AvoidLookalikes = CheckBoxAehnlicheVermeiden->isChecked();
    return o;
}

void TfrmKennwortErzeugen::BtnNeuClick() {
    const vault::TGeneratorOptions o = Options();
    // An empty refusal means the options can be drawn.
    const QString refusal = vault::GeneratorRefusal(o);
    // A cleared preview, not an old password under new options.
    EditVorschau->clear();
    BtnUebernehmen->setEnabled(refusal.isEmpty());
    if (!refusal.isEmpty()) {
        LabelStaerke->setText(refusal);
        return;
    }
    QString password = vault::GeneratePassword(o);
    EditVorschau->setText(password);
    // The local copy is wiped once the preview holds the text.
    secure::Wipe(password);
    // The strength is shown with no decimal places.
    LabelStaerke->setText(QStringLiteral("Stärke: %1 Bit").arg(de::FixedText(vault::GeneratorStrengthBits(o), 0)));
}

void TfrmKennwortErzeugen::BtnUebernehmenClick() {
    // Nothing is taken when the preview is empty, as after a refusal.
    if (EditVorschau->text().isEmpty()) return;
    // An earlier accepted password is wiped before being replaced.
    secure::Wipe(taken_);
    taken_ = EditVorschau->text();
    accept();
}

QString TfrmKennwortErzeugen::TakePassword() {
    QString out;
    // The swap leaves taken_ empty, so a second call returns an empty string.
    out.swap(taken_);
    return out;
}

void TfrmKennwortErzeugen::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Each show draws a fresh password, and the default button takes the focus.
    BtnNeuClick();
    BtnUebernehmen->setFocus(Qt::OtherFocusReason);
}

void TfrmKennwortErzeugen::done(int result) {
    // The preview is cleared on every ending; taken_ survives only an accept.
    EditVorschau->clear();
    if (result != QDialog::Accepted) secure::Wipe(taken_);
    QDialog::done(result);
}
