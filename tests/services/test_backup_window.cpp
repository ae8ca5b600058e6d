// Backup and restore from the main window: menu items, the reload through
// the show handler, the log block, and the About window of a running program.

#include <QtTest>

#include "../app/AppFixture.h"
#include "services/window/AboutBox.h"
#include "services/window/BackupCommands.h"
#include "store/core/SqlStatement.h"

class TestBackupWindow : public QObject {
    Q_OBJECT
private slots:
    void backupAndRestoreFromTheMenu() {
        AppFixture f;
        QVERIFY(f.app->Start());
        TfrmMain &w = f.Main();
        {
            // CommitRetaining makes the row visible and keeps the transaction open for the
            // program's data sets.
            TSqlStatement st(f.Dm().IBTransaction, QStringLiteral("INSERT INTO TBLPROJEKT (ID, PROJEKTNAME) VALUES "
                                                                  "(GEN_ID(GEN_TBLPROJEKT_ID, 1), 'Alpha')"));
            st.Execute();
            f.Dm().IBTransaction.CommitRetaining();
        }
        // A backup asks for confirmation and then reports completion. One Yes and one OK are
        // therefore queued, in that order, before the menu item fires.
        f.dialogs.AnswerMessage(mbYes);
        f.dialogs.AnswerMessage(mbOK);
        w.TBItemBackup->trigger();
        QVERIFY(QFileInfo(f.folder.File(QStringLiteral("tresorobackup.gbk"))).size() > 0);
        // The backup closes the database and reopens it, which the status text confirms.
        QCOMPARE(w.CurrentStatusMessage(), QStringLiteral("Datenbankverbindung wurde wieder geöffnet. Backup beendet."));
        QCOMPARE(w.StatusBarMain->PanelImage(), 0);

        // A later project, gone after the restore; the window as after start-up.
        {
            TSqlStatement st(f.Dm().IBTransaction, QStringLiteral("INSERT INTO TBLPROJEKT (ID, PROJEKTNAME) VALUES "
                                                                  "(GEN_ID(GEN_TBLPROJEKT_ID, 1), 'Later')"));
            st.Execute();
            f.Dm().IBTransaction.CommitRetaining();
        }
        // The log tab is made current first, so that the restore can be seen to reset the window
        // to its start-up page.
        w.AdvPageControl->setCurrentWidget(w.AdvTabSheetLog);
        f.dialogs.AnswerMessage(mbYes);
        f.dialogs.AnswerMessage(mbOK);
        w.TBItemRestore->trigger();
        // No dialog appeared that had no queued answer.
        QCOMPARE(f.dialogs.Unexpected, 0);
        QCOMPARE(w.AdvPageControl->currentWidget(), w.AdvTabSheetZugangsdaten);
        QVERIFY(!w.BtnSave->isEnabled());
        QVERIFY(f.Dm().IBDatabase.Connected());
        // The restored database holds only what was backed up, so the later project is gone and
        // the project data set stands on Alpha.
        QCOMPARE(f.Dm().QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBLPROJEKT")).toInt(), 1);
        QCOMPARE(f.Dm().IBDataSetProjekt->FieldByName(QStringLiteral("PROJEKTNAME")).AsString(), QStringLiteral("Alpha"));

        // The log: first line, output, one empty message, last line, then the connect lines.
        QVERIFY(f.WaitForLog(QStringLiteral(": Restore beendet"), 20000));
        // Waiting for the line ending too ensures the restore's last line is complete before the
        // log text is taken.
        QVERIFY(f.WaitForLog(QStringLiteral("Restore beendet\r\n"), 20000));
        const QString log = f.LogText();
        const qsizetype begin = log.indexOf(QStringLiteral(": Backup beginnt\r\n"));
        const qsizetype end = log.indexOf(QStringLiteral(": Backup beendet\r\n"));
        QVERIFY(begin > 0 && end > begin);
        // end points into the line that reports the backup's end. The CRLF before it plus two is
        // that line's start, so block stops just before that line.
        const qsizetype lastLine = log.lastIndexOf(QStringLiteral("\r\n"), end) + 2;
        const QString block = log.mid(begin, lastLine - begin);
        QVERIFY(block.contains(QStringLiteral(": gbak:")));
        // The line just before the final one carries an empty message after its time stamp.
        QVERIFY(block.endsWith(QStringLiteral(": \r\n")));
        QVERIFY(f.WaitForLog(QStringLiteral("time to connect"), 20000));
        // Lines from reopening the connection must come after the backup's end.
        QVERIFY(log.indexOf(QStringLiteral(": connected to: "), end) > end);
        f.Finish();
    }

    void theAboutWindowShowsTheFacts() {
        AppFixture f;
        QVERIFY(f.app->Start());
        TfrmAboutBox &about = *f.app->frmAboutBox;
        about.FormShow();
        QCOMPARE(about.windowTitle(), QStringLiteral("Tresoro 1.1.1.5"));
        QCOMPARE(about.LabelVersion->text(), QStringLiteral("Produktversion: 1.1 (1.1.1.5)"));
        QVERIFY(about.LabelDBVersion->text().startsWith(QStringLiteral("Firebird ")));
        QVERIFY(about.LabelODS->text().startsWith(QStringLiteral("ODS-Version: 12.")));
        QVERIFY(about.LabelDBGroesse->text().startsWith(QStringLiteral("DB-Grösse: ")));
        // The client library's release, as the server's: never its compatibility level.
        const QString release = about.LabelDBVersion->text().section(QStringLiteral("Firebird "), 1).section(QLatin1Char(':'), 0, 0);
        QVERIFY2(!release.isEmpty() && about.LabelDBVersion->text().contains(QStringLiteral(":  (%1.").arg(release)),
                 qPrintable(about.LabelDBVersion->text()));
        // Pictures of its own at their sizes, no stand-in texts.
        for (QLabel *picture : {static_cast<QLabel *>(about.Image1), static_cast<QLabel *>(about.ImageFirebird)}) {
            QVERIFY2(picture->text().isEmpty(), qPrintable(picture->text()));
            const QImage image = picture->pixmap().toImage();
            // The pixmap's device-independent size must match the label exactly, so the picture is
            // shown unscaled.
            QCOMPARE(image.deviceIndependentSize().toSize(), picture->size());
            QSet<QRgb> colours;
            // Every second pixel in both directions is sampled. More than four distinct colours
            // rule out a plain filled area.
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
            QVERIFY2(colours.size() > 4, qPrintable(picture->objectName()));
        }
        // Showing the window must raise no dialog at all.
        QCOMPARE(f.dialogs.Calls.size(), 0);
        f.Finish();
    }
};

QTEST_MAIN(TestBackupWindow)
#include "test_backup_window.moc"
