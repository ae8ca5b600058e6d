#pragma once
// What really reached a database file: one statement on a connection of its
// own, which sees only committed work; and a statement made final at once.

#include <QVariant>

#include "store/core/IBDatabase.h"
#include "store/core/SqlStatement.h"

// The first column of the first row, or an invalid value without rows.
inline QVariant CommittedValue(const QString &databaseFile, const QString &sql) {
    TIBDatabase db;
    db.DatabaseName = databaseFile;
    db.Password = QStringLiteral("masterkey");
    TIBTransaction tr(db);
    db.Open();
    QVariant v;
    {
        TSqlStatement st(tr, sql);
        const auto rows = st.Fetch();
        if (!rows.isEmpty() && !rows.first().isEmpty()) v = rows.first().first();
    }
    db.Close();
    return v;
}

// One statement on a connection of its own, committed at once.
inline void ExecCommitted(const QString &databaseFile, const QString &sql, const TRowValues &params = {}) {
    TIBDatabase db;
    db.DatabaseName = databaseFile;
    db.Password = QStringLiteral("masterkey");
    TIBTransaction tr(db);
    db.Open();
    {
        TSqlStatement st(tr, sql);
        st.Execute(params);
    }
    tr.Commit();
    db.Close();
}
