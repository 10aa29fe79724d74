#include "app/Translations.h"

#include "app/Help.h"
#include "desktop/DesktopLog.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

namespace {

// The translators in force: children of the application and installed in it.
// Process-wide on purpose: Qt keeps the one list of translators in the
// application object, so what is installed is the application's state
// whoever points at it. These only tell which of its translators are ours,
// and clear themselves when the application goes (the next one, in a test,
// starts with none).
QPointer<QTranslator> QtTexts;
QPointer<QTranslator> ProgramTexts;

void Uninstall(QPointer<QTranslator>& translator) {
    if (!translator)
        return;
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// Loads the catalog `name`_<language> for `locale` from the first of `folders`
// that has one and installs it.
bool Install(QPointer<QTranslator>& slot, const QLocale& locale, const QString& name,
             const QStringList& folders) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        if (translator->load(locale, name, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            slot = translator;
            return true;
        }
    }
    delete translator;
    qCInfo(lcDesktop) << "No translation" << name << "for" << locale.uiLanguages() << "in"
                      << folders;
    return false;
}

} // namespace

LoadedTranslations InstallTranslations(const QLocale& locale) {
    Uninstall(QtTexts);
    Uninstall(ProgramTexts);
    LoadedTranslations loaded;
    if (!QCoreApplication::instance() || locale.language() == QLocale::C ||
        locale.language() == QLocale::English)
        return loaded;
    loaded.qt = Install(QtTexts, locale, QStringLiteral("qtbase"),
                        {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    loaded.program = Install(ProgramTexts, locale, QStringLiteral("vistrel"),
                             ProgramDataFolders(QStringLiteral("translations")));
    return loaded;
}
