/*
 * Loads Qt's Brazilian Portuguese base translation from Qt's translations folder and installs it
 * on the running application. Without an application object it does nothing.
 */
#include "platform/traducaoqt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ombrix {

void installQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    auto *qt = new QTranslator(app);
    if (qt->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace ombrix
