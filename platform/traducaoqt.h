#pragma once
// Qt's own texts (the standard file and colour dialogs, the edit menus, the XML reader's
// messages) in Brazilian Portuguese, from the translations the system installs; English
// where they are missing. Every program calls it, windowed or not, so that a message reads
// the same whichever program shows it.

namespace ombrix {
void installQtTranslations();
} // namespace ombrix
