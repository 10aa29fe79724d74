// The open dialog: old-form filters shown as written, matched regardless of
// case, the entry in force reported back, and the answering seam for tests.
#include "app/TOpenDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
const QString Filter = QStringLiteral(
    "MIDI Sequencer (*.MID, *.RMI)|*.MID;*.RMI|Wave Audio (*.WAV)|*.WAV|All files (*.*)|*.*");

// The file names the dialog lists, once it has read the folder.
QStringList listedFiles(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        names.append(model->index(row, 0, root).data().toString());
    names.sort();
    return names;
}
} // namespace

class TstOpenDialog : public QObject {
    Q_OBJECT
private slots:
    void parsesTheOldFilterForm();
    void entriesShowAsWrittenAndMatchAnyCase_data();
    void entriesShowAsWrittenAndMatchAnyCase();
    void executeReportsFileAndEntry();
    void answeringSeam();
};

void TstOpenDialog::parsesTheOldFilterForm() {
    const auto entries = TOpenDialog::ParseFilter(Filter);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].description, QStringLiteral("MIDI Sequencer (*.MID, *.RMI)"));
    QCOMPARE(entries[0].patterns, (QStringList{"*.MID", "*.RMI"}));
    QCOMPARE(entries[2].patterns, QStringList{"*.*"});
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
    for (const char* name :
         {"song.mid", "SONG.MID", "Mixed.Mid", "tune.rmi", "beep.wav", "notes.txt", "README"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    TOpenDialog open;
    open.SetFilter(Filter);
    open.SetFilterIndex(filterIndex);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    open.Configure(dialog);
    dialog.setDirectory(dir.path());
    dialog.show();

    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), shown);
    QTRY_COMPARE(listedFiles(dialog), listed);
}

void TstOpenDialog::executeReportsFileAndEntry() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("my beep (1).WAV"));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    TOpenDialog open;
    open.SetFilter(Filter);
    open.SetFilterIndex(3);
    open.SetFileName(chosen);
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        sawDialog = true;
        dialog->selectNameFilter(TOpenDialog::NameFilter(TOpenDialog::ParseFilter(Filter)[1]));
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept(); // the file dialog hides accept()
    });
    QVERIFY(open.Execute());
    QVERIFY(sawDialog);
    QCOMPARE(open.FileName(), chosen);
    QCOMPARE(open.FilterIndex(), 2);
}

void TstOpenDialog::answeringSeam() {
    TOpenDialog open;
    open.SetFileName(QStringLiteral("/before.avi"));
    open.Answer = [](const TOpenDialog&) { return std::optional<QString>(); };
    QVERIFY(!open.Execute());
    QCOMPARE(open.FileName(), QStringLiteral("/before.avi"));
    open.Answer = [](const TOpenDialog&) { return std::optional<QString>("/after.mid"); };
    QVERIFY(open.Execute());
    QCOMPARE(open.FileName(), QStringLiteral("/after.mid"));
}

QTEST_MAIN(TstOpenDialog)
#include "tst_opendialog.moc"
