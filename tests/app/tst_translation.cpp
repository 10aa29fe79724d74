// The program in the user's language: under a German locale the window, its
// dialogs, Qt's own buttons and the command line speak German; under the C
// locale and English every text is the program's English text as written.
// The test runs as a German user would start it (LANG and LC_ALL name de_DE);
// the language comes from the locale's name, so the machine need not have
// that locale generated.
#include "app/AboutBox.h"
#include "app/CommandLine.h"
#include "app/HelpWindow.h"
#include "app/TOpenDialog.h"
#include "app/Translations.h"
#include "install/InstallKit.h"
#include "platform/MediaFile.h"
#include "platform/VistrelError.h"
#include "support/FormFixture.h"
#include "support/PlaybackSetup.h"
#include "ui_main_form.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

// The English text of the program and Qt, then the German one.
struct Texts {
    const char* english;
    const char* german;
};

// A window of the program, made under the translations in force.
std::unique_ptr<QWidget> MakeWindow(const QString& kind, std::unique_ptr<FormFixture>& form) {
    if (kind == QLatin1String("form")) {
        form = std::make_unique<FormFixture>();
        return nullptr;
    }
    if (kind == QLatin1String("about"))
        return std::make_unique<TMediaAboutBox>();
    if (kind == QLatin1String("open")) {
        auto dialog = std::make_unique<QFileDialog>();
        TOpenDialog().Configure(*dialog);
        return dialog;
    }
    return std::make_unique<THelpWindow>();
}

// The text property `property` of the object `name` in `root` (the root
// itself for an empty name).
QString TextOf(QObject* root, const QString& name, const char* property) {
    QObject* object = name.isEmpty() ? root : root->findChild<QObject*>(name);
    if (!object)
        return QStringLiteral("<no object %1>").arg(name);
    return object->property(property).toString();
}

// Runs the program built beside the test with the locale `lang` and returns
// what it prints.
QString RunProgram(const QStringList& arguments, const QString& lang) {
    const Ran ran =
        Run(QStringLiteral(VISTREL_BIN_DIR "/vistrel"), arguments, 20000, NoDisplay(lang));
    return ran.finished ? ran.output : QStringLiteral("<the program did not finish>");
}

// Adds each of `rows` twice, in German and under C: `add` names the row and
// fills its own columns, then come the English text and the German one (empty
// under C).
template <typename Row, std::size_t N, typename Add>
void AddInBothLanguages(const Row (&rows)[N], Add add) {
    for (const Row& row : rows) {
        for (const bool german : {true, false}) {
            add(row, german ? "de" : "C")
                << QString::fromUtf8(row.texts.english)
                << (german ? QString::fromUtf8(row.texts.german) : QString());
        }
    }
}

// What the program writes at run time after `action` on a fresh window: a
// status text of the tick, a caption the code toggles, the open-failure
// report, an open filter entry, the engine's messages for the error box.
QString TextAfter(const QString& action) {
    FormFixture f;
    if (action == QLatin1String("tick")) {
        // The state and the length of a MIDI song waiting for Play.
        OpenMidi(f, 60000);
        f->Timer1Timer();
        return f.ui().NowPlayLabel->text() + QLatin1Char('|') + f.ui().Time->text();
    }
    if (action == QLatin1String("loop caption")) {
        f->LoopBtnClick();
        return f.ui().LoopBtn->text();
    }
    if (action == QLatin1String("size caption")) {
        OpenThroughDialog(f, QStringLiteral("clip.mpg"));
        f->ScreenSizeBtnClick();
        return f.ui().ScreenSizeBtn->text();
    }
    if (action == QLatin1String("open failure")) {
        OpenThroughDialog(f, QStringLiteral("clip.mpg"));
        f->PlayBtnClick();
        f.movie->raiseError(-1, QStringLiteral("read error"));
        return f.errors.value(0).section(QLatin1Char('\n'), 0, 2);
    }
    if (action == QLatin1String("open filter")) {
        QFileDialog dialog;
        f.dialog()->Configure(dialog);
        return dialog.nameFilters().value(0);
    }
    if (action == QLatin1String("device not open")) {
        try {
            f.player->Play();
        } catch (const VistrelError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    if (action == QLatin1String("missing file"))
        return MediaFileProblem(QStringLiteral("/nonexistent/clip.avi"));
    return QStringLiteral("<no action %1>").arg(action);
}

} // namespace

class TstTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void theLocaleNameChoosesGerman();
    void windowTexts_data();
    void windowTexts();
    void textsTheCodeWrites_data();
    void textsTheCodeWrites();
    void qtsOwnButtons_data();
    void qtsOwnButtons();
    void commandLineMessages_data();
    void commandLineMessages();
    void programFollowsTheLocale_data();
    void programFollowsTheLocale();

private:
    LoadedTranslations m_loaded;
};

void TstTranslation::initTestCase() {
    // As the program's entry does.
    m_loaded = InstallTranslations(QLocale::system());
}

void TstTranslation::cleanup() {
    InstallTranslations(QLocale::system());
}

void TstTranslation::theLocaleNameChoosesGerman() {
    QCOMPARE(QLocale::system().name(), QStringLiteral("de_DE"));
    QVERIFY2(m_loaded.qt, "Qt's own translations (qt6-translations-l10n) were not found");
    QVERIFY2(m_loaded.program, "the program's translations were not found beside it");
}

void TstTranslation::windowTexts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    struct Row {
        const char* window;
        const char* object;
        const char* property;
        Texts texts;
    };
    const Row rows[] = {
        {"form", "File1", "title", {"&File", "&Datei"}},
        {"form", "Command1", "title", {"&Command", "&Befehl"}},
        {"form", "Options1", "title", {"&Options", "&Optionen"}},
        {"form", "Help1", "title", {"&Help", "&Hilfe"}},
        {"form", "Open1", "text", {"&Open", "Ö&ffnen …"}},
        {"form", "Exit1", "text", {"E&xit", "&Beenden"}},
        {"form", "Play1", "text", {"&Play", "&Wiedergabe"}},
        {"form", "Stop1", "text", {"&Stop", "&Stopp"}},
        {"form", "Open1", "shortcut", {"Ctrl+O", "Ctrl+O"}},
        {"form", "PlayBtn", "toolTip", {"Play Selection", "Auswahl wiedergeben"}},
        {"form", "PauseBtn", "text", {"Pause", "Pause"}},
        {"form", "CurrentPosition", "text", {"Current Position:", "Aktuelle Position:"}},
        {"form", "SilverPanel", "caption", {"Silver Screen", "Silberleinwand"}},
        {"form", "Edit1", "text", {"1", "1"}},
        {"form", "", "windowTitle", {"Vistrel", "Vistrel"}},
        {"about", "", "windowTitle", {"About Vistrel", "Über Vistrel"}},
        {"about", "OKButton", "text", {"OK", "OK"}},
        {"help", "", "windowTitle", {"Vistrel Help", "Vistrel-Hilfe"}},
        {"open", "", "windowTitle", {"Open", "Öffnen"}},
    };
    AddInBothLanguages(rows, [](const Row& row, const char* language) -> QTestData& {
        return QTest::addRow("%s %s %s %s", language, row.window, row.object, row.property)
               << QString::fromLatin1(row.window) << QString::fromLatin1(row.object)
               << QByteArray(row.property);
    });
}

void TstTranslation::windowTexts() {
    QFETCH(QString, window);
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QString, english);
    QFETCH(QString, german);
    if (german.isEmpty())
        QCOMPARE(InstallTranslations(QLocale::c()).program, false);
    std::unique_ptr<FormFixture> form;
    const std::unique_ptr<QWidget> other = MakeWindow(window, form);
    QObject* root = form ? static_cast<QObject*>(form->form()) : other.get();
    const QString text = property == "shortcut"
                             ? root->findChild<QAction*>(object)->shortcut().toString()
                             : TextOf(root, object, property.constData());
    QCOMPARE(text, german.isEmpty() ? english : german);
}

void TstTranslation::textsTheCodeWrites_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    struct Row {
        const char* action;
        Texts texts;
    };
    const Row rows[] = {
        {"tick", {"Now Stopped: |Seconds: 60.00 ", "Gestoppt: |Sekunden: 60.00 "}},
        {"loop caption", {"No Loop", "Ohne Schleife"}},
        {"size caption", {"Twice Original", "Doppelte Größe"}},
        {"open failure",
         {"This file type, .mpg\ncaused the following error:\nread error",
          "Dieser Dateityp, .mpg,\nhat den folgenden Fehler verursacht:\nread error"}},
        {"open filter",
         {"MIDI Sequencer (*.MID, *.RMI) (*.[Mm][Ii][Dd] *.[Rr][Mm][Ii])",
          "MIDI-Sequenzer (*.MID, *.RMI) (*.[Mm][Ii][Dd] *.[Rr][Mm][Ii])"}},
        {"device not open", {"No MCI device open", "Kein MCI-Gerät geöffnet"}},
        {"missing file",
         {"The file \"clip.avi\" does not exist.", "Die Datei „clip.avi“ existiert nicht."}},
    };
    AddInBothLanguages(rows, [](const Row& row, const char* language) -> QTestData& {
        return QTest::addRow("%s %s", language, row.action) << QString::fromLatin1(row.action);
    });
}

void TstTranslation::textsTheCodeWrites() {
    // Texts the code sets while it runs, looked up as it writes them: German
    // under the German locale, the English source exactly under C.
    QFETCH(QString, action);
    QFETCH(QString, english);
    QFETCH(QString, german);
    if (german.isEmpty())
        QCOMPARE(InstallTranslations(QLocale::c()).program, false);
    QCOMPARE(TextAfter(action), german.isEmpty() ? english : german);
}

void TstTranslation::qtsOwnButtons_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("de") << true << QStringLiteral("Abbrechen");
    QTest::newRow("C") << false << QStringLiteral("Cancel");
}

void TstTranslation::qtsOwnButtons() {
    // The buttons of Qt's dialogs (open, print, message boxes).
    QFETCH(bool, german);
    QFETCH(QString, cancel);
    if (!german)
        InstallTranslations(QLocale::c());
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), cancel);
}

void TstTranslation::commandLineMessages_data() {
    QTest::addColumn<bool>("german");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errors");
    const QStringList two{"vistrel", "a.avi", "b.avi"};
    const QStringList web{"vistrel", "https://example.org/a.avi"};
    QTest::newRow("de two files") << true << two
                                  << QStringLiteral("vistrel: bitte nur eine Datei auf einmal.\n");
    QTest::newRow("C two files") << false << two
                                 << QStringLiteral("vistrel: one file at a time, please.\n");
    QTest::newRow("de web address")
        << true << web
        << QStringLiteral("vistrel: Nur lokale Dateien können geöffnet werden: "
                          "https://example.org/a.avi\n");
    QTest::newRow("C web address")
        << false << web
        << QStringLiteral("vistrel: only local files can be opened: https://example.org/a.avi\n");
}

void TstTranslation::commandLineMessages() {
    QFETCH(bool, german);
    QFETCH(QStringList, arguments);
    QFETCH(QString, errors);
    if (!german)
        InstallTranslations(QLocale::c());
    const CommandLine command = ParseCommandLine(arguments);
    QCOMPARE(command.errors, errors);
    QCOMPARE(command.exitCode, std::optional<int>(2));
}

void TstTranslation::programFollowsTheLocale_data() {
    // The program itself, its translations found in the build folder as the
    // installed program finds them under its prefix.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QString>("helpBook");
    QTest::newRow("de_DE") << QStringLiteral("de_DE.UTF-8")
                           << QStringLiteral("Aufruf: vistrel [Optionen] [DATEI]\n")
                           << QStringLiteral("\nHilfebuch: ");
    QTest::newRow("de_AT") << QStringLiteral("de_AT.UTF-8")
                           << QStringLiteral("Aufruf: vistrel [Optionen] [DATEI]\n")
                           << QStringLiteral("\nHilfebuch: ");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("Usage: vistrel [options] [FILE]\n")
                       << QStringLiteral("\nHelp book: ");
    QTest::newRow("en_US") << QStringLiteral("en_US.UTF-8")
                           << QStringLiteral("Usage: vistrel [options] [FILE]\n")
                           << QStringLiteral("\nHelp book: ");
}

void TstTranslation::programFollowsTheLocale() {
    QFETCH(QString, lang);
    QFETCH(QString, usage);
    QFETCH(QString, helpBook);
    const QString output = RunProgram({QStringLiteral("--help")}, lang);
    QVERIFY2(output.startsWith(usage), qPrintable(output));
    QVERIFY2(output.contains(helpBook), qPrintable(output));
    // Qt's own text of the help option comes in the same language.
    const bool german = lang.startsWith(QLatin1String("de"));
    InstallTranslations(german ? QLocale(QLocale::German) : QLocale::c());
    const QString helpOption =
        QCoreApplication::translate("QCommandLineParser", "Displays help on commandline options.");
    QVERIFY(german != (helpOption == QLatin1String("Displays help on commandline options.")));
    QVERIFY2(output.contains(helpOption), qPrintable(output));
}

int main(int argc, char** argv) {
    // A German user's session. glibc need not know the locale: the program
    // reads the language from its name.
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LC_ALL", "de_DE.UTF-8");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    TstTranslation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"
