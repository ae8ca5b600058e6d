/*
 * Prepares throwaway databases and turns repeated runs into figures. A BenchFolder copies the
 * installed database into a temporary folder; FillDatabase writes projects with their access and
 * detail rows in one transaction and moves the generators past the IDs it used. For timing,
 * PairedMedianMs wraps void work in timers and hands both sides to PairedMedianOf, which runs them
 * in alternating order and passes both lists to PairedMedian for the medians and the per-run
 * ratios.
 */
#include "common/BenchDatabase.h"

#include <QFile>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "store/core/IBDatabase.h"
#include "store/core/SqlStatement.h"
#include "vault/core/LbBlowfish.h"

// Throws when the temporary folder cannot be made or the copy fails; the permissions are then set
// so the copy can be written whatever mode the installed file had.
BenchFolder::BenchFolder() {
    if (!dir_.isValid() || !QFile::copy(QStringLiteral(TRESORO_INSTALLED_DB), Database()))
        throw std::runtime_error("cannot prepare a benchmark folder");
    QFile::setPermissions(Database(), QFile::ReadOwner | QFile::WriteOwner);
}

QString BenchAccessPassword(int id) { return QStringLiteral("kennwort%1").arg(id); }

void FillDatabase(const QString &databaseFile, const FillPlan &plan) {
    TIBDatabase db;
    db.DatabaseName = databaseFile;
    db.Password = QStringLiteral("masterkey");
    TIBTransaction tr(db);
    db.Open();
    {
        TSqlStatement project(tr, QStringLiteral("insert into TBLPROJEKT (ID, PROJEKTNAME) values (?, ?)"));
        TSqlStatement access(tr, QStringLiteral("insert into TBLZUGANGSDATEN (ID, USERID, KENNWORT, BESCHREIBUNG, PROJEKTID) "
                                                "values (?, ?, ?, ?, ?)"));
        TSqlStatement mail(tr, QStringLiteral("insert into TBLEMAIL (ID, EMAILADRESSE, PROJEKTID) values (?, ?, ?)"));
        TSqlStatement phone(tr, QStringLiteral("insert into TBLTELEFON (ID, TELEFONNUMMER, NAME, PROJEKTID) values (?, ?, ?, ?)"));
        TSqlStatement date(tr, QStringLiteral("insert into TBLTERMINE (ID, TERMINDATUM, BESCHREIBUNG, PROJEKTID) values (?, ?, ?, ?)"));
        TSqlStatement todo(tr, QStringLiteral("insert into tbltodo (ID, BESCHREIBUNG, FORTSCHRITT, ERLEDIGT, BISTERMIN, PROJEKTID) "
                                              "values (?, ?, ?, ?, ?, ?)"));
        // Any negative value means as many access rows as detail rows: the default FillPlan gives
        // 10 of each per project.
        const int accessRows = plan.accessRowsPerProject < 0 ? plan.rowsPerDetailTable : plan.accessRowsPerProject;
        TLbBlowfish cipher;
        // With an empty digest the access passwords are stored in clear text and the master row
        // keeps its installed value; otherwise the cipher is keyed with the same digest text that
        // is stored.
        if (!plan.masterDigest.isEmpty()) {
            cipher.KeyFromPassPhrase(plan.masterDigest.toLatin1());
            TSqlStatement master(tr, QStringLiteral("update TBLALLGEMEIN set MASTERKENNWORT = ?"));
            master.Execute({plan.masterDigest});
        }
        auto password = [&](int id) -> QVariant {
            const QString clear = BenchAccessPassword(id);
            if (plan.masterDigest.isEmpty()) return clear;
            // Latin-1 in both directions keeps one character per byte of the enciphered text.
            return QString::fromLatin1(cipher.EncipherText(clear.toLatin1()));
        };
        // IDs run on across projects, so project p owns access IDs (p-1)*n+1 to p*n for n rows
        // each: with 5, project 1234 owns 6166 to 6170. The four detail tables share one counter
        // and therefore the same IDs.
        int accessId = 0, detailId = 0;
        const QDate base(2026, 1, 1);
        for (int p = 1; p <= plan.projects; ++p) {
            project.Execute({p, QStringLiteral("Projekt %1").arg(p)});
            for (int r = 0; r < accessRows; ++r) {
                ++accessId;
                access.Execute({accessId, QStringLiteral("benutzer%1").arg(accessId), password(accessId),
                                QStringLiteral("Bemerkung zu Zugang %1").arg(accessId), p});
            }
            for (int r = 0; r < plan.rowsPerDetailTable; ++r) {
                ++detailId;
                mail.Execute({detailId, QStringLiteral("person%1@example.org").arg(detailId), p});
                phone.Execute({detailId, QStringLiteral("+49 30 %1").arg(detailId), QStringLiteral("Kontakt %1").arg(detailId), p});
                // Dates repeat every 365 IDs from the base day; to-do progress runs through 0, 25,
                // 50, 75 and 100, and odd IDs are marked done.
                date.Execute({detailId, base.addDays(detailId % 365), QStringLiteral("Termin %1").arg(detailId), p});
                todo.Execute({detailId, QStringLiteral("Aufgabe %1").arg(detailId), (detailId % 5) * 25, detailId % 2,
                              base.addDays(detailId % 365), p});
            }
        }
        auto setGen = [&](const char *gen, int value) {
            TSqlStatement s(tr, QStringLiteral("set generator %1 to %2").arg(QLatin1String(gen)).arg(value));
            s.Execute();
        };
        // Each generator is set to the highest ID written, so IDs the program draws afterwards
        // start past the filled rows.
        setGen("GEN_TBLPROJEKT_ID", plan.projects);
        setGen("GEN_TBLZUGANGSDATEN_ID", accessId);
        for (const char *g : {"GEN_TBLEMAIL_ID", "GEN_TBLTELEFON_ID", "GEN_TBLTERMINE_ID", "GEN_TBLTODO_ID"}) setGen(g, detailId);
    }
    tr.Commit();
    db.Close();
}

double MedianMs(int runs, const std::function<void()> &work) {
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return Median(std::move(times));
}

TPairedTimes PairedMedianMs(int runs, const std::function<void()> &program, const std::function<void()> &baseline) {
    // The returned callback holds `work` by reference; that holds because PairedMedianOf calls it
    // only while this call's arguments are alive.
    auto timed = [](const std::function<void()> &work) {
        return [&work] {
            QElapsedTimer t;
            t.start();
            work();
            return double(t.nsecsElapsed()) / 1e6;
        };
    };
    return PairedMedianOf(runs, timed(program), timed(baseline));
}

TPairedTimes PairedMedianOf(int runs, const std::function<double()> &program, const std::function<double()> &baseline) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        // Which side goes first alternates: neither always finds warm caches.
        if (i % 2 == 0) {
            a.push_back(program());
            b.push_back(baseline());
        } else {
            b.push_back(baseline());
            a.push_back(program());
        }
    }
    return PairedMedian(a, b);
}

TPairedTimes PairedMedian(const std::vector<double> &program, const std::vector<double> &baseline) {
    std::vector<double> ratios;
    // Ratios pair runs by index and stop at the shorter list: program 10, 30, 12 against baseline
    // 5, 10, 4 gives ratios 2, 3, 3 and a ratio of 3, while the medians are 12 and 5.
    for (size_t i = 0; i < program.size() && i < baseline.size(); ++i) ratios.push_back(program[i] / baseline[i]);
    return {Median(program), Median(baseline), Median(ratios)};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // The list must not be empty; with an even count the upper of the two middle values is taken,
    // so 1, 2, 3, 4 gives 3.
    return values[values.size() / 2];
}
