#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

// The file-open dialog. Its filter is written in the old form
// "description|patterns|description|patterns|...", patterns separated by ';'.
// Each entry shows its description as written (in the user's language where
// the translation has it, in the context TOpenDialog) and matches by its own
// patterns, regardless of case ("*.MID" shows song.mid); "*.*" means every
// file. FilterIndex counts the entries from 1.
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    struct FilterEntry {
        QString description;
        QStringList patterns;
    };

    explicit TOpenDialog(QWidget* parent = nullptr);

    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter);
    int FilterIndex() const { return m_filterIndex; }
    void SetFilterIndex(int index) { m_filterIndex = index; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

    // Shows the dialog modally. True when the user chose a file: FileName is
    // then that file and FilterIndex the entry in force.
    bool Execute();
    // Gives `dialog` the title, entries, selected entry and file name.
    void Configure(QFileDialog& dialog) const;

    // Test seam: when set, Execute asks this instead of showing a window. It
    // returns the chosen file, or nothing for a cancelled dialog.
    std::function<std::optional<QString>(const TOpenDialog&)> Answer;

    // The entries of an old-form filter text.
    static QList<FilterEntry> ParseFilter(const QString& filter);
    // The description of `entry` as the dialog shows it: translated.
    static QString ShownDescription(const FilterEntry& entry);
    // A name filter for QFileDialog: the description as written, followed by
    // patterns that match either case ("*.MID" -> "*.[Mm][Ii][Dd]").
    static QString NameFilter(const FilterEntry& entry);

private:
    QStringList nameFilters() const;

    QWidget* m_parentWidget;
    QString m_filter;
    QList<FilterEntry> m_entries;
    int m_filterIndex = 1;
    QString m_fileName;
};
