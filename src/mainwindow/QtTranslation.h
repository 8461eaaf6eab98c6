#pragma once
class QCoreApplication;

namespace vorlix {

// Qt's own texts (edit menus, dialog buttons, file dialogs, column names) in
// German, as the rest of the program, whatever the locale. From Qt's translations
// folder (Debian: qt6-translations-l10n); false when it is not there, and Qt's
// texts then stay English.
bool InstallQtTranslation(QCoreApplication& app);

} // namespace vorlix
