/*
 * Implements the dataset engine. Opening a dataset fetches every row of its select statement into
 * memory and makes the first row current. Editing works on a copy of the current row in a buffer;
 * Post writes the buffer through cached prepared statements, and Cancel drops it. Moves and
 * inserts first call CheckBrowseMode, which collects pending widget input through the links and
 * then posts or cancels. While controls are disabled, signals are held back, but the hooks still
 * run. Each row stores a BLOB identity for each BLOB field after its field values. TField handles
 * read and write the current record by field index, and TDataSource passes state and data changes
 * on to listeners.
 */
#include "store/core/DataSet.h"

#include "platform/core/GermanFormat.h"

// There is no default case, so a value outside the four states falls through to an empty string.
QString StateName(TDataSetState state) {
    switch (state) {
    case TDataSetState::dsInactive: return QStringLiteral("Inactive");
    case TDataSetState::dsBrowse: return QStringLiteral("Browse");
    case TDataSetState::dsEdit: return QStringLiteral("Edit");
    case TDataSetState::dsInsert: return QStringLiteral("Insert");
    }
    return QString();
}

// --- TField -----------------------------------------------------------------

QString TField::FieldName() const { return ds_->FieldDefs().at(index_).Name; }
TFieldKind TField::Kind() const { return ds_->FieldDefs().at(index_).Kind; }
QVariant TField::Value() const { return ds_->CurrentValue(index_); }
void TField::SetValue(const QVariant &value) { ds_->SetCurrentValue(index_, value); }
bool TField::IsNull() const { return Value().isNull(); }

// NULL gives an empty string, dates and times use the German formatting helpers, and byte arrays
// are read as Latin-1 (one character per byte).
QString TField::AsString() const {
    const QVariant v = Value();
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return de::DateText(v.toDate());
    case QMetaType::QDateTime: return de::DateTimeText(v.toDateTime());
    case QMetaType::QTime: return de::TimeText(v.toTime());
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray());
    default: return v.toString();
    }
}

// Goes through AsLargeInt, so NULL gives 0 and non-numeric text throws.
int TField::AsInteger() const { return int(AsLargeInt()); }

qint64 TField::AsLargeInt() const {
    const QVariant v = Value();
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // A value that does not convert, such as the text "abc", throws here; NULL already returned 0
    // above.
    if (!ok) throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(v.toString()));
    return n;
}

QDateTime TField::AsDateTime() const {
    const QVariant v = Value();
    // A date-only value becomes midnight of that day; NULL falls through to an invalid QDateTime.
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QByteArray TField::AsBytes() const { return Value().toByteArray(); }

// --- TIBDataSet ---------------------------------------------------------------

TIBDataSet::TIBDataSet(TIBDatabase &db, const QString &name, QObject *parent) : QObject(parent), db_(db) {
    setObjectName(name);
    // Registering lets the connection call Disconnecting on this dataset before it detaches; the
    // destructor removes the registration again.
    db_.RegisterDataSet(this);
}

TIBDataSet::~TIBDataSet() {
    db_.UnregisterDataSet(this);
    ReleaseStatements();
}

QString TIBDataSet::StatementText(const QStringList &lines) {
    QString text;
    // Every line gets a trailing line break, so {"SELECT *", "FROM T"} becomes "SELECT *\nFROM
    // T\n".
    for (const QString &line : lines) text += line + QLatin1Char('\n');
    return text;
}

QString TIBDataSet::SelectText() const { return StatementText(SelectSQL); }

TIBTransaction &TIBDataSet::Trans() const {
    // The dataset's own transaction wins, then the connection's default; with neither this throws.
    TIBTransaction *t = Transaction ? Transaction : db_.DefaultTransaction;
    if (!t) throw EDatabaseError(QStringLiteral("%1: keine Transaktion zugeordnet").arg(Name()));
    return *t;
}

TSqlStatement &TIBDataSet::Prepared(TPreparedSlot &slot, const QStringList &lines) {
    // The statement is rebuilt when there is none yet, when the lines differ, or when it was
    // prepared under an earlier connection (different serial).
    if (!slot.Statement || slot.Lines != lines || slot.Statement->ConnectionSerial() != db_.ConnectionSerial()) {
        slot.Statement.reset();  // a failed prepare leaves no statement of the old text behind
        // If construction throws, Statement stays null while Lines keep the old text, and the null
        // check forces a new prepare on the next call.
        slot.Statement = std::make_unique<TSqlStatement>(Trans(), StatementText(lines));
        slot.Lines = lines;
    }
    return *slot.Statement;
}

void TIBDataSet::ReleaseStatements() {
    insert_.reset();
    modify_.reset();
    delete_.reset();
    refresh_.reset();
    generator_.reset();
}

void TIBDataSet::Disconnecting() {
    // Close drops the rows and any edit without posting; the statements are released because they
    // belong to the connection that is going away.
    Close();
    ReleaseStatements();
}

void TIBDataSet::RequireActive() const {
    if (!Active()) throw EDatabaseError(QStringLiteral("%1: Die Datenmenge ist nicht geöffnet").arg(Name()));
}

void TIBDataSet::SetState(TDataSetState s) {
    // Setting the same state again emits nothing.
    if (state_ == s) return;
    state_ = s;
    if (!ControlsDisabled()) emit StateChanged();
}

void TIBDataSet::Scrolled() {
    if (!ControlsDisabled()) emit CurrentRowChanged(current_);
    if (!ControlsDisabled()) emit DataChanged(-1);
    // The signals respect disabled controls, but AfterScroll always runs.
    if (AfterScroll) AfterScroll();
}

int TIBDataSet::FieldIndex(const QString &name) const {
    // Names mostly come as the database spells them; the exact comparison
    // is much cheaper, and every post asks once per parameter.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).Name == name) return i;
    // This case-insensitive pass runs only when the exact pass found nothing, so an exact match
    // wins over one that differs only in case.
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TField TIBDataSet::FieldByName(const QString &name) {
    const int i = FieldIndex(name);
    if (i < 0) throw EDatabaseError(QStringLiteral("%1: Feld '%2' nicht gefunden").arg(Name(), name));
    return TField(this, i);
}

QVariant TIBDataSet::RowValue(int row, int field) const {
    // An out-of-range row or field gives an invalid QVariant, for example row -1 on an empty
    // dataset.
    if (row < 0 || row >= rows_.size() || field < 0 || field >= fields_.size()) return QVariant();
    // While editing, the current row is read from the buffer, so grids show unsaved input.
    if (row == current_ && IsEditing(state_)) return buffer_.value(field);
    return rows_.at(row).value(field);
}

QVariant TIBDataSet::CurrentValue(int field) const { return RowValue(current_, field); }

void TIBDataSet::SetCurrentValue(int field, const QVariant &value) {
    if (!IsEditing(state_))
        throw EDatabaseError(QStringLiteral("%1: Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus").arg(Name()));
    // The editing check throws first; after it, an out-of-range field is ignored silently.
    if (field < 0 || field >= fields_.size()) return;
    buffer_[field] = value;
    modified_ = true;
    if (!ControlsDisabled()) emit RowUpdated(current_);
    if (!ControlsDisabled()) emit DataChanged(field);
}

void TIBDataSet::RegisterLink(TDataLink *link) {
    // A link that is already registered is not added a second time.
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TIBDataSet::UnregisterLink(TDataLink *link) { std::erase(links_, link); }

void TIBDataSet::UpdateLinks() {
    // Iterates over a copy, so a link that registers or unregisters during UpdateRecord cannot
    // disturb the loop.
    const auto links = links_;
    for (TDataLink *l : links) l->UpdateRecord();
}

void TIBDataSet::Open() {
    if (Active()) return;
    // Connects on demand, so a dataset can be opened before the connection is.
    if (!db_.Connected()) db_.Open();
    TSqlStatement stmt(Trans(), SelectText());
    auto rows = stmt.Fetch({}, true);
    fields_ = stmt.Columns();
    blobFields_.clear();
    for (int f = 0; f < fields_.size(); ++f)
        if (fields_.at(f).Kind == TFieldKind::Blob || fields_.at(f).Kind == TFieldKind::Memo) blobFields_ << f;
    rows_ = std::move(rows);
    buffer_.clear();
    modified_ = false;
    // With no rows, current is -1 and Eof is true; otherwise the first row is current and Eof is
    // false.
    current_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    SetState(TDataSetState::dsBrowse);
    if (!ControlsDisabled()) emit RowsReset();
    // Runs even on an empty result, so AfterScroll fires after every open.
    Scrolled();
}

void TIBDataSet::Close() {
    if (!Active()) return;
    rows_.clear();
    buffer_.clear();
    modified_ = false;
    current_ = -1;
    bof_ = eof_ = true;
    SetState(TDataSetState::dsInactive);
    if (!ControlsDisabled()) emit RowsReset();
    if (!ControlsDisabled()) emit DataChanged(-1);
}

void TIBDataSet::Refresh() {
    // Settles any edit first; with no current row or no RefreshSQL nothing is re-read.
    RequireActive();
    CheckBrowseMode();
    if (current_ < 0) return;
    if (RefreshSQL.isEmpty()) return;
    TSqlStatement &stmt = Prepared(refresh_, RefreshSQL);
    // The current row serves as both new and old values, so OLD_ parameters resolve as well.
    const auto found = stmt.Fetch(ParamsFor(stmt, rows_.at(current_), rows_.at(current_)));
    // If the row is no longer found, the cached values stay untouched.
    if (found.isEmpty()) return;
    TRowValues &row = rows_[current_];
    // Clears the identities, so a later post sends the BLOB values themselves and not identities
    // read before the refresh.
    ForgetBlobIds(row);
    for (int c = 0; c < stmt.Columns().size(); ++c) {
        // Refresh columns are matched to fields by name, and columns the dataset lacks are
        // skipped.
        const int f = FieldIndex(stmt.Columns().at(c).Name);
        if (f >= 0) row[f] = found.first().at(c);
    }
    if (!ControlsDisabled()) emit RowUpdated(current_);
    if (!ControlsDisabled()) emit DataChanged(-1);
}

void TIBDataSet::First() {
    RequireActive();
    CheckBrowseMode();
    // BeforeScroll runs only when the current row really changes; Bof is set even when no move
    // happens.
    if (!rows_.isEmpty() && current_ != 0 && BeforeScroll) BeforeScroll();
    bof_ = true;
    eof_ = rows_.isEmpty();
    if (!rows_.isEmpty() && current_ != 0) {
        current_ = 0;
        Scrolled();
    }
}

void TIBDataSet::Last() {
    RequireActive();
    CheckBrowseMode();
    // Same rule as First: the hook runs only for a real move, and Eof is set regardless.
    if (!rows_.isEmpty() && current_ != rows_.size() - 1 && BeforeScroll) BeforeScroll();
    eof_ = true;
    bof_ = rows_.isEmpty();
    if (!rows_.isEmpty() && current_ != rows_.size() - 1) {
        current_ = int(rows_.size()) - 1;
        Scrolled();
    }
}

void TIBDataSet::Next() {
    RequireActive();
    CheckBrowseMode();
    // At the last row there is no move and no BeforeScroll; only Eof becomes true.
    if (current_ + 1 < rows_.size()) {
        if (BeforeScroll) BeforeScroll();
        ++current_;
        bof_ = eof_ = false;
        Scrolled();
    } else {
        eof_ = true;
    }
}

void TIBDataSet::Prior() {
    RequireActive();
    CheckBrowseMode();
    // At the first row (or with none) only Bof is set.
    if (current_ > 0) {
        if (BeforeScroll) BeforeScroll();
        --current_;
        bof_ = eof_ = false;
        Scrolled();
    } else {
        bof_ = true;
    }
}

void TIBDataSet::MoveTo(int index) {
    RequireActive();
    // An invalid index or the current one is ignored before any edit is settled.
    if (index < 0 || index >= rows_.size() || index == current_) return;
    const bool wasInsert = state_ == TDataSetState::dsInsert;
    const int insertedAt = current_;
    const int before = RecordCount();
    CheckBrowseMode();
    // A cancelled insert takes its row away; the chosen row moved up by one.
    if (wasInsert && RecordCount() < before && index > insertedAt) --index;
    // Example: an insert at row 2 makes 6 rows and the user picks row 4; the cancel removes row 2,
    // so that row is now 3. The index is checked again because the adjustment can make it current
    // or out of range.
    if (index < 0 || index >= rows_.size() || index == current_) return;
    // BeforeScroll runs after the edit is settled, so the hook sees no pending record.
    if (BeforeScroll) BeforeScroll();
    current_ = index;
    bof_ = eof_ = false;
    Scrolled();
}

void TIBDataSet::CheckBrowseMode() {
    if (!IsEditing(state_)) return;
    // Links hand over widget input first, so the modified mark includes what was just typed.
    UpdateLinks();
    if (modified_)
        Post();
    else
        Cancel();
}

void TIBDataSet::StartInsert(int position) {
    // An empty placeholder row goes into the rows at once, with room for the BLOB identities, so
    // grids can show the new record.
    rows_.insert(position, EmptyRow());
    current_ = position;
    buffer_ = EmptyRow();
    modified_ = false;
    bof_ = eof_ = false;
    state_ = TDataSetState::dsInsert;
    // RowInserted is emitted before StateChanged, so listeners learn of the row before the state
    // that refers to it.
    if (!ControlsDisabled()) emit RowInserted(position);
    if (!ControlsDisabled()) emit StateChanged();
    if (GeneratorField && GeneratorField->ApplyEvent == TGeneratorField::Apply::OnNewRecord) {
        const int f = FieldIndex(GeneratorField->Field);
        if (f >= 0) {
            try {
                // If fetching the generator value fails, the insert is cancelled (the placeholder
                // row is removed) and the error is rethrown.
                buffer_[f] = NextGeneratorValue();
            } catch (...) {
                Cancel();
                throw;
            }
        }
    }
    modified_ = false;  // defaults of a new record are not a change by the user
    Scrolled();
}

void TIBDataSet::Insert() {
    RequireActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll();
    // On an empty dataset the new row goes to 0; otherwise it goes before the current row, which
    // moves down by one.
    StartInsert(current_ < 0 ? 0 : current_);
}

void TIBDataSet::Append() {
    RequireActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll();
    // Position RecordCount is just after the last row.
    StartInsert(RecordCount());
}

void TIBDataSet::Edit() {
    RequireActive();
    if (IsEditing(state_)) return;
    // Editing an empty dataset starts an append instead.
    if (rows_.isEmpty()) {
        Append();
        return;
    }
    // The buffer is a copy, and the row keeps its old values for the OLD_ parameters of the modify
    // statement.
    buffer_ = rows_.at(current_);
    modified_ = false;
    SetState(TDataSetState::dsEdit);
    if (!ControlsDisabled()) emit DataChanged(-1);
}

void TIBDataSet::EditByInput() {
    // The outer flag is kept so nested calls restore it, also when Edit throws.
    const bool outer = byInput_;
    byInput_ = true;
    try {
        Edit();
    } catch (...) {
        byInput_ = outer;
        throw;
    }
    byInput_ = outer;
}

qint64 TIBDataSet::NextGeneratorValue() {
    // Increment 1 asks the generator for its next value; the text is built on every call, and the
    // slot re-prepares only when it differs.
    const QString sql = QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                            .arg(GeneratorField->Generator)
                            .arg(GeneratorField->Increment);
    TSqlStatement &stmt = Prepared(generator_, QStringList{sql});
    const auto rows = stmt.Fetch();
    // An empty result throws instead of inventing a key.
    if (rows.isEmpty() || rows.first().isEmpty())
        throw EDatabaseError(QStringLiteral("Generator %1 lieferte keinen Wert").arg(GeneratorField->Generator));
    return rows.first().first().toLongLong();
}

TRowValues TIBDataSet::ParamsFor(const TSqlStatement &stmt, const TRowValues &values, const TRowValues &old) const {
    TRowValues params;
    params.reserve(stmt.ParamNames().size());
    for (const QString &name : stmt.ParamNames()) {
        int f = FieldIndex(name);
        const TRowValues *source = &values;
        // The OLD_ prefix is tried only when no field carries the full name: OLD_ID reads field ID
        // from the old row.
        if (f < 0 && name.startsWith(QLatin1String("OLD_"))) {
            f = FieldIndex(name.mid(4));
            source = &old;
        }
        // An unresolved parameter name throws before anything is executed.
        if (f < 0) throw EDatabaseError(QStringLiteral("%1: Feld '%2' nicht gefunden").arg(Name(), name));
        // A BLOB the record did not change is handed back by its identity:
        // a picture is not sent again because a remark was edited.
        const int slot = blobFields_.indexOf(f);
        // The identity shortcut applies only to new values; old values are always sent as values.
        if (slot >= 0 && source == &values) {
            // Identities sit after the fields: with 5 fields, the second BLOB field's identity is
            // at index 6.
            const QVariant id = old.value(fields_.size() + slot);
            // The identity is sent only if it is valid and the BLOB value equals the old one.
            if (id.isValid() && values.value(f) == old.value(f)) {
                params << id;
                continue;
            }
        }
        params << source->value(f);
    }
    return params;
}

void TIBDataSet::Post() {
    RequireActive();
    if (!IsEditing(state_)) return;
    UpdateLinks();
    const bool inserting = state_ == TDataSetState::dsInsert;
    // On post the generator fills the field only during an insert and only while it is still NULL,
    // so a key set earlier stays.
    if (inserting && GeneratorField && GeneratorField->ApplyEvent == TGeneratorField::Apply::OnPost) {
        const int f = FieldIndex(GeneratorField->Field);
        if (f >= 0 && buffer_.value(f).isNull()) buffer_[f] = NextGeneratorValue();
    }
    try {
        // BeforePost is inside the try, so a failure in the hook also runs PostFailed.
        if (BeforePost) BeforePost();
        if (inserting) {
            TSqlStatement &stmt = Prepared(insert_, InsertSQL);
            // An insert has no old row; the empty row makes every OLD_ parameter NULL.
            stmt.Execute(ParamsFor(stmt, buffer_, EmptyRow()));
        } else {
            TSqlStatement &stmt = Prepared(modify_, ModifySQL);
            // Zero changed rows means the row is gone; the error leaves the record in editing.
            if (stmt.Execute(ParamsFor(stmt, buffer_, rows_.at(current_))) == 0)
                throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gespeichert: die Datenbank enthält die "
                                                    "Zeile nicht mehr (keine Zeile geändert)"));
        }
    } catch (...) {
        // The record stays in editing; the hook may take back what it set.
        if (PostFailed) PostFailed();
        throw;
    }
    // The buffer replaces the row only after the statement succeeded.
    rows_[current_] = buffer_;
    ForgetBlobIds(rows_[current_]);  // the database may hold new BLOBs now
    buffer_.clear();
    modified_ = false;
    SetState(TDataSetState::dsBrowse);
    if (!ControlsDisabled()) emit RowUpdated(current_);
    if (!ControlsDisabled()) emit DataChanged(-1);
    if (AfterPost) AfterPost();
}

void TIBDataSet::Cancel() {
    // Outside Edit or Insert, Cancel does nothing.
    if (!IsEditing(state_)) return;
    const bool wasInsert = state_ == TDataSetState::dsInsert;
    const int removed = current_;
    buffer_.clear();
    modified_ = false;
    // Everything is settled before anyone hears of it: listeners may act on
    // the dataset again while they are told.
    if (wasInsert) {
        rows_.removeAt(removed);
        // The cursor stays at the same index, or on the last row: cancelling an insert at index 3
        // of 4 rows leaves 3 rows with current 2.
        current_ = rows_.isEmpty() ? -1 : qMin(removed, int(rows_.size()) - 1);
        eof_ = rows_.isEmpty();
    }
    state_ = TDataSetState::dsBrowse;
    if (wasInsert) if (!ControlsDisabled()) emit RowRemoved(removed);
    if (!ControlsDisabled()) emit StateChanged();
    if (wasInsert)
        Scrolled();
    else
        if (!ControlsDisabled()) emit DataChanged(-1);
}

void TIBDataSet::Delete() {
    RequireActive();
    // Deleting a record that is being inserted only cancels it; no SQL runs.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (rows_.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: Operation bei leerer Datenmenge nicht möglich").arg(Name()));
    const TRowValues &row = rows_.at(current_);
    TSqlStatement &stmt = Prepared(delete_, DeleteSQL);
    // The row supplies both new and old values to the delete statement.
    if (stmt.Execute(ParamsFor(stmt, row, row)) == 0)
        throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gelöscht: die Datenbank enthält die Zeile "
                                            "nicht mehr (keine Zeile geändert)"));
    const int removed = current_;
    // Captured before the reset: deleting while editing drops the edit unposted and emits
    // StateChanged.
    const bool stateChanges = state_ != TDataSetState::dsBrowse;
    rows_.removeAt(removed);
    buffer_.clear();
    modified_ = false;
    current_ = rows_.isEmpty() ? -1 : qMin(removed, int(rows_.size()) - 1);
    eof_ = rows_.isEmpty();
    state_ = TDataSetState::dsBrowse;
    if (!ControlsDisabled()) emit RowRemoved(removed);
    if (stateChanges) if (!ControlsDisabled()) emit StateChanged();
    Scrolled();
}

void TIBDataSet::ForgetBlobIds(TRowValues &row) const {
    for (int i = 0; i < blobFields_.size(); ++i)
        if (fields_.size() + i < row.size()) row[fields_.size() + i] = QVariant();
}

void TIBDataSet::DisableControls() { ++disableCount_; }

void TIBDataSet::EnableControls() {
    // An unmatched call does nothing; only the outermost enable emits. Two disables need two
    // enables before anything is emitted.
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    // Whatever happened meanwhile, the widgets catch up in one step.
    emit RowsReset();
    emit StateChanged();
    emit CurrentRowChanged(current_);
    emit DataChanged(-1);
}

// --- TIBQuery -------------------------------------------------------------------

quint64 TIBQuery::ExecSQL() {
    // Connects on demand and prepares a fresh statement on each call; nothing is cached in a slot.
    if (!Database().Connected()) Database().Open();
    TSqlStatement stmt(Trans(), SelectText());
    return stmt.Execute();
}

// --- TDataSource ----------------------------------------------------------------

TDataSource::TDataSource(TIBDataSet *dataSet, const QString &name, QObject *parent) : QObject(parent), ds_(dataSet) {
    setObjectName(name);
    // Only StateChanged and DataChanged are relayed; the row signals go to listeners of the
    // dataset itself.
    connect(ds_, &TIBDataSet::StateChanged, this, &TDataSource::StateChange);
    connect(ds_, &TIBDataSet::DataChanged, this, &TDataSource::DataChange);
}
