#pragma once

// The program's texts in the user's language.

#include <QLocale>

// What InstallTranslations found for a locale.
struct LoadedTranslations {
    bool qt = false;      // Qt's own texts (its dialogs and standard buttons)
    bool program = false; // the program's texts
};

// Installs Qt's own translations and the program's for `locale` in the
// running application, in place of any an earlier call installed. The
// program's texts come from ProgramDataFolders("translations"), Qt's from
// Qt's translations folder. English and the C locale load nothing: the
// program's texts are written in English.
LoadedTranslations InstallTranslations(const QLocale& locale);
