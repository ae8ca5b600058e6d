// What an update server's control file shows on the desktop: its news and
// licence texts in 400 x 400 windows with its own button texts, where Enter
// never accepts a licence, and web pages only for http and https.

#include <QAbstractButton>
#include <QDialog>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

#include "services/window/UpdatePromptsWindow.h"
#include "support/window/ScriptedWindowDialogs.h"

// Each test registers a callback with AnswerModal that inspects and works the dialog while it is
// open; the prompt method then runs the dialog modally and the test compares what it returns.
class TestUpdatePrompts : public QObject {
    Q_OBJECT
private slots:
    // These are four ways of ending the licence dialog; only checking the accept radio button and
    // then pressing OK yields true.
    void theLicenceIsAcceptedOnlyByChoosingIt_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter") << "Enter" << false;
        QTest::newRow("OK as shown") << "ok" << false;
        QTest::newRow("accept chosen, then OK") << "accept" << true;
        QTest::newRow("closed") << "close" << false;
    }
    void theLicenceIsAcceptedOnlyByChoosingIt() {
        QFETCH(QString, how);
        QFETCH(bool, accepted);
        // Install hooks the window dialogs for this test; Unexpected counts dialogs that opened
        // with no scripted answer and must stay zero.
        TScriptedDialogs &dialogs = TScriptedWindowDialogs::Install();
        QWidget parent;
        TWindowUpdatePrompts prompts(&parent);
        // The text carries markup, so comparing it with the editor's plain text shows that it is
        // displayed literally. The fourth field is empty here, while the last two label the accept
        // and decline choices.
        TTextDialog d{QStringLiteral("Lizenz"), QStringLiteral("§1 Alles <b>erlaubt</b>"), QStringLiteral("Weiter"), QString(),
                      QStringLiteral("Ich stimme zu"), QStringLiteral("Ich stimme nicht zu")};
        QSize size;
        QStringList texts;
        // Size and button texts are captured inside the callback because the dialog no longer
        // exists once License returns.
        dialogs.AnswerModal([&](QDialog *w) {
            size = w->size();
            for (auto *b : w->findChildren<QAbstractButton *>()) texts << b->text();
            QCOMPARE(w->windowTitle(), QStringLiteral("Lizenz"));
            QCOMPARE(w->findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("§1 Alles <b>erlaubt</b>"));
            // Decline starts checked, so OK pressed without a choice refuses the licence.
            QVERIFY(w->findChild<QRadioButton *>(QStringLiteral("UpdateNotAccept"))->isChecked());
            if (how == QLatin1String("Enter")) QTest::keyClick(w, Qt::Key_Return);
            if (how == QLatin1String("accept")) w->findChild<QRadioButton *>(QStringLiteral("UpdateAccept"))->click();
            if (how == QLatin1String("ok") || how == QLatin1String("accept")) w->findChild<QAbstractButton *>(QStringLiteral("UpdateOk"))->click();
            if (how == QLatin1String("close")) w->close();
        });
        QCOMPARE(prompts.License(d), accepted);
        QCOMPARE(size, QSize(400, 400));
        QVERIFY2(texts.contains(QStringLiteral("Weiter")) && texts.contains(QStringLiteral("Ich stimme zu")) &&
                     texts.contains(QStringLiteral("Ich stimme nicht zu")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(dialogs.Unexpected, 0);
    }

    void theNewsShowWithTheServersButtons() {
        TScriptedDialogs &dialogs = TScriptedWindowDialogs::Install();
        QWidget parent;
        TWindowUpdatePrompts prompts(&parent);
        const TTextDialog d{QStringLiteral("Neu"), QStringLiteral("Version 2"), QStringLiteral("Laden"), QStringLiteral("Später"), QString(), QString()};
        // Each pass scripts one answer that clicks the button with the server's text: Laden yields
        // true and Später yields false.
        for (const bool ok : {true, false}) {
            dialogs.AnswerModal([ok](QDialog *w) {
                QCOMPARE(w->size(), QSize(400, 400));
                for (auto *b : w->findChildren<QAbstractButton *>())
                    if (b->text() == (ok ? QStringLiteral("Laden") : QStringLiteral("Später"))) b->click();
            });
            QCOMPARE(prompts.WhatsNew(d), ok);
        }
        QCOMPARE(dialogs.Unexpected, 0);
    }

    // Only http and https URLs with a host pass; other schemes and a bare path are refused.
    void onlyWebPagesAreOpened_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://www.tresoro.example/neu.html" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/neu" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("a script") << "javascript:alert(1)" << false;
        QTest::newRow("a program's scheme") << "ssh://host" << false;
        // A scheme without a host is refused as well.
        QTest::newRow("no host") << "http:///x" << false;
        QTest::newRow("a path") << "/usr/bin/xterm" << false;
    }
    void onlyWebPagesAreOpened() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        // MayOpen is static and needs no window or dialog.
        QCOMPARE(TWindowUpdatePrompts::MayOpen(url), opened);
    }
};

QTEST_MAIN(TestUpdatePrompts)
#include "test_update_prompts.moc"
