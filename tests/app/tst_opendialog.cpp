// The open dialog: old-form filters shown as written (or translated),
// matched regardless of case, the entry in force reported back, and the
// answering seam for tests.
#include "app/TOpenDialog.h"
#include "support/Waits.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {
// Descriptions and patterns alternate between the bars, and semicolons split the patterns of one
// entry, which makes three entries here. FilterIndex counts them from 1 and ChooseInDialog from 0,
// so the wave entry is 2 for one and 1 for the other.
const QString Filter = QStringLiteral(
    "MIDI Sequencer (*.MID, *.RMI)|*.MID;*.RMI|Wave Audio (*.WAV)|*.WAV|All files (*.*)|*.*");

// The file names the dialog lists, once it has read the folder.
QStringList listedFiles(QFileDialog& dialog) {
    // listView is the object name Qt gives the list in its own file dialog. A native dialog has no
    // such child and yields an empty list.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        names.append(model->index(row, 0, root).data().toString());
    // Sorting goes by character code, so capitals come before small letters. The expected lists
    // are written in that order, with README ahead of beep.wav.
    names.sort();
    return names;
}

// What the dialog showed while a test answered it.
struct Answered {
    bool chosen = false; // Execute reported a chosen file
    QString title;
    QStringList entries;
};

// Shows `open`'s dialog and answers it with the entry `entry` (counted from 0)
// and the existing file `file`.
Answered ChooseInDialog(TOpenDialog& open, int entry, const QString& file) {
    Answered answered;
    // Execute blocks until the dialog is closed, so the answer has to be queued first and runs
    // from the dialog's event loop. Capturing by reference holds here because this function waits
    // for Execute to return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered.title = dialog->windowTitle();
        answered.entries = dialog->nameFilters();
        dialog->selectNameFilter(answered.entries.value(entry));
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog hides accept()
    });
    // A dialog the test did not find ends the wait unanswered.
    QTimer::singleShot(20000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    answered.chosen = open.Execute();
    return answered;
}

// An empty file `name` in `dir`.
QString MakeFile(const QTemporaryDir& dir, const QString& name) {
    // Returns an empty string when the file cannot be created, which the callers test with
    // isEmpty.
    const QString path = dir.filePath(name);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) ? path : QString();
}

// A translation of one entry's description, as the program's catalog gives it.
class EntryTranslation : public QTranslator {
public:
    // No catalog is loaded, so the base class would report itself empty and installTranslator
    // would return false.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // The source text is the whole description, pattern text included, and the context is the
        // class name. The null string returned for the rest makes Qt use the source text.
        if (qstrcmp(context, "TOpenDialog") == 0 && qstrcmp(sourceText, "Wave Audio (*.WAV)") == 0)
            return QStringLiteral("Wave-Klang (*.WAV)");
        return {};
    }
};
} // namespace

class TstOpenDialog : public QObject {
    Q_OBJECT
private slots:
    void parsesTheOldFilterForm();
    void entriesShowAsWrittenAndMatchAnyCase_data();
    void entriesShowAsWrittenAndMatchAnyCase();
    void executeReportsFileAndEntry();
    void translatedEntryShownAndMatchedByPattern();
    void answeringSeam();
};

void TstOpenDialog::parsesTheOldFilterForm() {
    const auto entries = TOpenDialog::ParseFilter(Filter);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].description, QStringLiteral("MIDI Sequencer (*.MID, *.RMI)"));
    QCOMPARE(entries[0].patterns, (QStringList{"*.MID", "*.RMI"}));
    QCOMPARE(entries[2].patterns, QStringList{"*.*"});
    // NameFilter keeps the description's own brackets as text and adds a group with a set for each
    // letter, so *.MID becomes *.[Mm][Ii][Dd] and matches mid, MID and Mid.
    QCOMPARE(TOpenDialog::NameFilter(entries[0]),
             QStringLiteral("MIDI Sequencer (*.MID, *.RMI) (*.[Mm][Ii][Dd] *.[Rr][Mm][Ii])"));
}

void TstOpenDialog::entriesShowAsWrittenAndMatchAnyCase_data() {
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("MIDI") << 1 << "MIDI Sequencer (*.MID, *.RMI)"
                          << QStringList{"Mixed.Mid", "SONG.MID", "song.mid", "tune.rmi"};
    QTest::newRow("wave") << 2 << "Wave Audio (*.WAV)" << QStringList{"beep.wav"};
    // The pattern *.* must also list README, which has no dot.
    QTest::newRow("all files") << 3 << "All files (*.*)"
                               << QStringList{"Mixed.Mid", "README",   "SONG.MID", "beep.wav",
                                              "notes.txt", "song.mid", "tune.rmi"};
}

void TstOpenDialog::entriesShowAsWrittenAndMatchAnyCase() {
    QFETCH(int, filterIndex);
    QFETCH(QString, shown);
    QFETCH(QStringList, listed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // song.mid and SONG.MID must be two files, so the temporary folder needs a case-sensitive file
    // system.
    for (const char* name :
         {"song.mid", "SONG.MID", "Mixed.Mid", "tune.rmi", "beep.wav", "notes.txt", "README"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    TOpenDialog open;
    open.SetFilter(Filter);
    open.SetFilterIndex(filterIndex);
    QFileDialog dialog;
    // The checks below look for child widgets by name, and these exist only in Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    open.Configure(dialog);
    dialog.setDirectory(dir.path());
    dialog.show();

    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    // The bracketed group that NameFilter appends must not be visible here.
    QCOMPARE(combo->currentText(), shown);
    // The folder is read in the background, so the list is polled until it matches or EventWaitMs
    // runs out.
    QTRY_COMPARE_WITH_TIMEOUT(listedFiles(dialog), listed, EventWaitMs);
}

void TstOpenDialog::executeReportsFileAndEntry() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = MakeFile(dir, QStringLiteral("my beep (1).WAV"));
    QVERIFY(!chosen.isEmpty());

    TOpenDialog open;
    open.SetFilter(Filter);
    // Starts at entry 3 and is answered with entry 1 counted from 0, so FilterIndex must come back
    // as 2: the dialog's choice replaces the preset one.
    open.SetFilterIndex(3);
    open.SetFileName(chosen);
    const Answered answered = ChooseInDialog(open, 1, chosen);
    QVERIFY(answered.chosen);
    QCOMPARE(answered.entries.value(1),
             TOpenDialog::NameFilter(TOpenDialog::ParseFilter(Filter)[1]));
    QCOMPARE(open.FileName(), chosen);
    QCOMPARE(open.FilterIndex(), 2);
}

void TstOpenDialog::translatedEntryShownAndMatchedByPattern() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = MakeFile(dir, QStringLiteral("beep.wav"));
    QVERIFY(!chosen.isEmpty());

    EntryTranslation translation;
    QVERIFY(QCoreApplication::installTranslator(&translation));
    TOpenDialog open;
    open.SetFilter(Filter);
    open.SetFileName(chosen);
    const Answered answered = ChooseInDialog(open, 1, chosen);
    QCoreApplication::removeTranslator(&translation);
    QVERIFY(answered.chosen);
    // What is shown is translated; what is matched stays as written.
    QCOMPARE(answered.entries.value(1), QStringLiteral("Wave-Klang (*.WAV) (*.[Ww][Aa][Vv])"));
    QCOMPARE(open.FileName(), chosen);
    // The dialog names the entry it chose by the text it showed.
    QCOMPARE(open.FilterIndex(), 2);
}

void TstOpenDialog::answeringSeam() {
    TOpenDialog open;
    open.SetFileName(QStringLiteral("/before.avi"));
    // An empty optional stands for a cancelled dialog: Execute returns false and the file name
    // stays. An optional that holds a path counts as the chosen file.
    open.Answer = [](const TOpenDialog&) { return std::optional<QString>(); };
    QVERIFY(!open.Execute());
    QCOMPARE(open.FileName(), QStringLiteral("/before.avi"));
    open.Answer = [](const TOpenDialog&) { return std::optional<QString>("/after.mid"); };
    QVERIFY(open.Execute());
    QCOMPARE(open.FileName(), QStringLiteral("/after.mid"));
}

QTEST_MAIN(TstOpenDialog)
#include "tst_opendialog.moc"
