/*
 * Parses an old-form filter text into entries, turns them into QFileDialog name filters and runs
 * the dialog modally. SetFilter fills m_entries, and both Configure and Execute rebuild the name
 * filters from them in the same order, so one index serves both lists. The accepted file and entry
 * stay in the object and become the starting selection of the next Execute.
 */
#include "app/TOpenDialog.h"

#include <QFileDialog>
#include <QWidget>

TOpenDialog::TOpenDialog(QWidget* parent) : QObject(parent), m_parentWidget(parent) {}

void TOpenDialog::SetFilter(const QString& filter) {
    m_filter = filter;
    m_entries = ParseFilter(filter);
}

QList<TOpenDialog::FilterEntry> TOpenDialog::ParseFilter(const QString& filter) {
    QList<FilterEntry> entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes the parts in pairs, so a last description without patterns is dropped: "A|*.a|B" gives
    // one entry, and an empty text gives none.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry entry;
        entry.description = parts.at(i);
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            entry.patterns.append(p.trimmed());
        entries.append(entry);
    }
    return entries;
}

namespace {
// "*.*" matched every file on the platform the filters were written for.
QString caseFreePattern(const QString& pattern) {
    if (pattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower(), upper = c.toUpper();
        // Only characters with two cases need a bracket; digits, dots and wildcards pass through,
        // so "*.MP3" becomes "*.[Mm][Pp]3".
        if (lower != upper)
            out += QLatin1Char('[') + upper + lower + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}
} // namespace

QString TOpenDialog::ShownDescription(const FilterEntry& entry) {
    // The description itself is the lookup key, and tr returns it unchanged when no translation is
    // found.
    return tr(entry.description.toUtf8().constData());
}

QString TOpenDialog::NameFilter(const FilterEntry& entry) {
    QStringList patterns;
    for (const QString& p : entry.patterns)
        patterns.append(caseFreePattern(p));
    // QFileDialog takes the last parenthesised group as the patterns and, with
    // HideNameFilterDetails, shows only what comes before it.
    return entry.description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

QStringList TOpenDialog::nameFilters() const {
    QStringList filters;
    for (const FilterEntry& entry : m_entries)
        filters.append(NameFilter({ShownDescription(entry), entry.patterns}));
    return filters;
}

void TOpenDialog::Configure(QFileDialog& dialog) const {
    dialog.setWindowTitle(tr("Open"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    const QStringList filters = nameFilters();
    dialog.setNameFilters(filters);
    // The index counts from 1: 9 selects filters.at(8). One out of range leaves the dialog's own
    // choice.
    if (m_filterIndex >= 1 && m_filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(m_filterIndex - 1));
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
}

bool TOpenDialog::Execute() {
    // This path sets the file name but leaves m_filterIndex as it was.
    if (Answer) {
        const std::optional<QString> chosen = Answer(*this);
        if (!chosen)
            return false;
        m_fileName = *chosen;
        return true;
    }

    QFileDialog dialog(m_parentWidget);
    Configure(dialog);
    // Cancelling keeps the previous file name and index.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().constFirst();
    // The dialog reports the entry as given or, with its details hidden, as
    // shown.
    const QString selected = dialog.selectedNameFilter();
    const QStringList filters = nameFilters();
    // The first match wins; without one the old index stays.
    for (int i = 0; i < filters.size(); ++i) {
        if (filters.at(i) == selected || ShownDescription(m_entries.at(i)) == selected) {
            m_filterIndex = i + 1;
            break;
        }
    }
    return true;
}
